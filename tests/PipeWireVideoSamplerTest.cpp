/*
 * Exercises PipeWireVideoSampler against a private PipeWire daemon and a test video source that
 * shows one colour. OneColourVideo runs its own thread loop: a 20 ms timer triggers processing,
 * processing fills each buffer with the colour last given to Show, and a negotiated format is
 * answered with buffer requirements. ConnectToDaemon hands the sampler a connected socket, much as
 * the desktop portal would. With a manual clock, the first test checks that one sample comes at
 * once, that frames are dropped while the clock stands, that a new sample follows a 100 ms
 * advance, and that Stop ends sampling. The second test gives a pipe instead of a daemon and
 * expects a refusal or an end with a reason.
 */
#include <gtest/gtest.h>

// libpipewire's method calls are macros made of GNU statement expressions,
// which GCC accepts from its system headers and clang reports.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Eventually.h"
#include "ManualClock.h"
#include "PrivatePipeWire.h"
#include "companion/PipeWireVideoSampler.h"

namespace ivra::companion {
namespace {

// A video source that shows one colour: a driving stream of small BGRx
// frames, pushed out 50 times a second by a timer on its loop.
class OneColourVideo {
public:
    static constexpr uint32_t kWidth = 32;
    static constexpr uint32_t kHeight = 18;

    OneColourVideo() {
        // The loop is started before the stream exists, so every later call that touches the
        // stream is made with the loop lock held.
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("test-video", nullptr);
        pw_thread_loop_start(loop_);
        pw_thread_loop_lock(loop_);
        // The events table is a function-local static, so it outlives the stream. Each instance is
        // told apart by passing this as the callback data.
        static const pw_stream_events kEvents = [] {
            pw_stream_events events{};
            events.version = PW_VERSION_STREAM_EVENTS;
            events.process = OnProcess;
            events.param_changed = OnParamChanged;
            return events;
        }();
        stream_ = pw_stream_new_simple(pw_thread_loop_get_loop(loop_), "test-one-colour",
                                       pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video",
                                                         PW_KEY_MEDIA_CATEGORY, "Source", nullptr),
                                       &kEvents, this);
        // The format offer is fixed: raw BGRx, 32 by 18, at 50 frames per second. The pod is built
        // in a 512-byte stack buffer that only needs to last until pw_stream_connect returns.
        uint8_t buffer[512];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        spa_pod_frame object{};
        spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
        spa_pod_builder_prop(&builder, SPA_FORMAT_mediaType, 0);
        spa_pod_builder_id(&builder, SPA_MEDIA_TYPE_video);
        spa_pod_builder_prop(&builder, SPA_FORMAT_mediaSubtype, 0);
        spa_pod_builder_id(&builder, SPA_MEDIA_SUBTYPE_raw);
        spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_format, 0);
        spa_pod_builder_id(&builder, SPA_VIDEO_FORMAT_BGRx);
        spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_size, 0);
        spa_pod_builder_rectangle(&builder, kWidth, kHeight);
        spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_framerate, 0);
        spa_pod_builder_fraction(&builder, 50, 1);
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object))};
        // DRIVER makes this stream time its own graph, which is why the timer has to trigger
        // processing. MAP_BUFFERS gives OnProcess a usable data pointer. Connected() reflects only
        // this call's result.
        connected_ = pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                       static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS),
                                       params, 1) == 0;
        timer_ = pw_loop_add_timer(pw_thread_loop_get_loop(loop_), OnTimer, this);
        // 20 000 000 ns is 20 ms, which is 50 frames a second to match the offered framerate. The
        // same value serves as the first expiry and the repeat interval, and false makes the
        // expiry relative.
        timespec interval{0, 20'000'000};
        pw_loop_update_timer(pw_thread_loop_get_loop(loop_), timer_, &interval, &interval, false);
        pw_thread_loop_unlock(loop_);
    }
    ~OneColourVideo() {
        // The timer and stream are destroyed under the lock, before the loop thread stops, so no
        // timer or process callback can run on them while they go away.
        pw_thread_loop_lock(loop_);
        pw_loop_destroy_source(pw_thread_loop_get_loop(loop_), timer_);
        pw_stream_destroy(stream_);
        pw_thread_loop_unlock(loop_);
        pw_thread_loop_stop(loop_);
        pw_thread_loop_destroy(loop_);
    }
    OneColourVideo(const OneColourVideo&) = delete;
    OneColourVideo& operator=(const OneColourVideo&) = delete;

    bool Connected() const { return connected_; }
    // The stream's node, once the daemon gave it one.
    uint32_t NodeId() {
        // The lock is needed because the stream belongs to the loop thread. The id stays
        // SPA_ID_INVALID until the daemon assigns one, and the test waits for that.
        pw_thread_loop_lock(loop_);
        const uint32_t id = pw_stream_get_node_id(stream_);
        pw_thread_loop_unlock(loop_);
        return id;
    }
    // The colour is packed as 0xRRGGBB in an atomic so the test thread can change it while the
    // loop thread reads it. Show(0x20, 0x90, 0xd0) stores 0x2090d0.
    void Show(uint8_t red, uint8_t green, uint8_t blue) { colour_ = (uint32_t{red} << 16) | (green << 8) | blue; }
    uint64_t FramesSent() const { return frames_.load(); }

private:
    static void OnTimer(void* data, uint64_t) {
        auto* self = static_cast<OneColourVideo*>(data);
        pw_stream_trigger_process(self->stream_);
    }

    // Buffers are asked for only once a format is fixed; a null param means the format was
    // cleared. The request is for 4 buffers of one block each, 32*18*4 = 2304 bytes with a
    // 128-byte stride, in either plain or fd-backed memory.
    static void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<OneColourVideo*>(data);
        if (id != SPA_PARAM_Format || param == nullptr) return;
        uint8_t buffer[256];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        spa_pod_frame object{};
        spa_pod_frame choice{};
        spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
        spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_buffers, 0);
        spa_pod_builder_int(&builder, 4);
        spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_blocks, 0);
        spa_pod_builder_int(&builder, 1);
        spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_size, 0);
        spa_pod_builder_int(&builder, kWidth * kHeight * 4);
        spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_stride, 0);
        spa_pod_builder_int(&builder, kWidth * 4);
        spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_dataType, 0);
        spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Flags, 0);
        spa_pod_builder_int(&builder, (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd));
        spa_pod_builder_pop(&builder, &choice);
        const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object))};
        pw_stream_update_params(self->stream_, params, 1);
    }

    // Runs on the loop thread for each timer tick. With no free buffer nothing happens. An
    // unmapped or too-small buffer is still queued back unwritten, so it is not lost, and frames_
    // counts only the frames actually filled.
    static void OnProcess(void* data) {
        auto* self = static_cast<OneColourVideo*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream_);
        if (buffer == nullptr) return;
        spa_data& frame = buffer->buffer->datas[0];
        if (frame.data != nullptr && frame.maxsize >= kWidth * kHeight * 4) {
            const uint32_t colour = self->colour_.load();
            auto* pixels = static_cast<uint8_t*>(frame.data);
            for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
                // BGRx order: blue in byte 0, green in byte 1, red in byte 2, and byte 3 unused
                // and zeroed.
                pixels[i * 4] = static_cast<uint8_t>(colour);            // blue
                pixels[i * 4 + 1] = static_cast<uint8_t>(colour >> 8);   // green
                pixels[i * 4 + 2] = static_cast<uint8_t>(colour >> 16);  // red
                pixels[i * 4 + 3] = 0;
            }
            frame.chunk->offset = 0;
            frame.chunk->stride = kWidth * 4;
            frame.chunk->size = kWidth * kHeight * 4;
            ++self->frames_;
        }
        pw_stream_queue_buffer(self->stream_, buffer);
    }

    pw_thread_loop* loop_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_source* timer_ = nullptr;
    bool connected_ = false;
    std::atomic<uint32_t> colour_{0};
    std::atomic<uint64_t> frames_{0};
};

// A connection to the private daemon's socket, as the desktop portal hands
// one over; -1 when it cannot be made.
int ConnectToDaemon() {
    // The socket path is PIPEWIRE_RUNTIME_DIR plus "/pipewire-0". The result is -1 if the variable
    // is unset, if the path with its NUL does not fit sun_path, or if socket or connect fails, and
    // the socket is closed on a failed connect.
    const char* folder = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (folder == nullptr) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = std::string(folder) + "/pipewire-0";
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The sampler's callbacks may run on a thread other than the test's, so every access goes through
// the mutex.
struct Seen {
    std::mutex mutex;
    std::vector<light::RgbCell> colours;
    std::vector<std::string> ends;

    size_t Count() {
        const std::lock_guard<std::mutex> lock(mutex);
        return colours.size();
    }
    // Last needs at least one colour, so callers wait for Count to reach the value they expect
    // first.
    light::RgbCell Last() {
        const std::lock_guard<std::mutex> lock(mutex);
        return colours.back();
    }
};

TEST(PipeWireVideoSampler, SamplesTheStreamsColourAtMostTenTimesASecond) {
    sim::PrivatePipeWire daemon;
    ASSERT_TRUE(daemon.Ready()) << daemon.Error();
    OneColourVideo video;
    ASSERT_TRUE(video.Connected());
    video.Show(0x20, 0x90, 0xd0);
    // The sampler is given the node id, so the test waits until the daemon has assigned one.
    ASSERT_TRUE(testing::Eventually([&] { return video.NodeId() != SPA_ID_INVALID; }));

    // The clock starts at 1000 and moves only when the test advances it, so sampling depends only
    // on the advances below.
    sim::ManualClock clock(1000);
    Seen seen;
    PipeWireVideoSampler sampler(clock);
    std::string error;
    const int remote = ConnectToDaemon();
    ASSERT_GE(remote, 0) << "no connection to the private PipeWire";
    ASSERT_TRUE(sampler.Start(
        remote, video.NodeId(),
        [&](const light::RgbCell& colour) {
            const std::lock_guard<std::mutex> lock(seen.mutex);
            seen.colours.push_back(colour);
        },
        [&](const std::string& why) {
            const std::lock_guard<std::mutex> lock(seen.mutex);
            seen.ends.push_back(why);
        },
        error))
        << error;
    // The first sample comes without the clock moving.
    ASSERT_TRUE(testing::Eventually([&] { return seen.Count() == 1; })) << "frames sent: " << video.FramesSent();
    EXPECT_EQ(seen.Last(), (light::RgbCell{0x20, 0x90, 0xd0}));

    // The clock stands still: frames keep coming and are dropped unread.
    const uint64_t framesBefore = video.FramesSent();
    // At least three more frames pass while the clock stands still, and SamplesTaken staying at 1
    // shows they were dropped without being sampled.
    ASSERT_TRUE(testing::Eventually([&] { return video.FramesSent() >= framesBefore + 3; }));
    EXPECT_EQ(sampler.SamplesTaken(), 1u);

    // Frames made before the repaint may still be on their way: the sample
    // after the 100 ms is taken once newer ones have come.
    video.Show(0xff, 0, 0);
    const uint64_t framesAtRepaint = video.FramesSent();
    // Five frames after the repaint, older blue frames should have drained. The 100 ms advance
    // then allows exactly one more sample, which must be red.
    ASSERT_TRUE(testing::Eventually([&] { return video.FramesSent() >= framesAtRepaint + 5; }));
    clock.Advance(100);
    ASSERT_TRUE(testing::Eventually([&] { return seen.Count() == 2; }));
    EXPECT_EQ(seen.Last(), (light::RgbCell{0xff, 0, 0}));

    // After Stop, neither a 1000 ms advance nor three more frames may add a sample, and no end
    // callback may have come.
    sampler.Stop();
    const uint64_t samples = sampler.SamplesTaken();
    clock.Advance(1000);
    const uint64_t framesAtStop = video.FramesSent();
    ASSERT_TRUE(testing::Eventually([&] { return video.FramesSent() >= framesAtStop + 3; }));
    EXPECT_EQ(sampler.SamplesTaken(), samples);
    EXPECT_TRUE(seen.ends.empty()) << seen.ends.front();
}

// A pipe whose write end is already closed stands in for a remote that speaks no PipeWire. The
// sampler may refuse at Start with an error text, or start and then report the end through its
// callback; either passes.
TEST(PipeWireVideoSampler, ARemoteThatIsNoPipeWireEndsTheStreamWithTheReason) {
    sim::ManualClock clock;
    int sockets[2];
    ASSERT_EQ(::pipe(sockets), 0);
    ::close(sockets[1]);  // the far end is gone at once
    // The end callback may come from another thread, so the flag it sets is atomic.
    std::atomic<bool> ended{false};
    std::string why;
    PipeWireVideoSampler sampler(clock);
    std::string error;
    const bool started = sampler.Start(
        sockets[0], 0, [](const light::RgbCell&) {},
        [&](const std::string& reason) {
            why = reason;
            ended = true;
        },
        error);
    EXPECT_TRUE(!started || testing::Eventually([&] { return ended.load(); })) << "neither refused nor ended";
    if (!started) {
        EXPECT_FALSE(error.empty());
    }
    // Stop is called whether or not Start succeeded.
    sampler.Stop();
}

}  // namespace
}  // namespace ivra::companion
