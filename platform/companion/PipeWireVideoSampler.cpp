/*
 * Watches a screen's video through a PipeWire stream and reports its overall colour. Start makes a
 * thread loop, a connection (over a given remote descriptor or to the default daemon) and an input
 * stream offering raw 32-bit layouts, and keeps the State in state_ only when the stream connects.
 * On the loop's thread a format change records layout and size and asks for readable buffers, each
 * process call samples the newest frame at most once per kSamplePeriodMs, and a colour reaches the
 * colours callback only when it differs from the last. Stream failure, disconnection or a core
 * error calls ended at most once; Stop tears everything down.
 */
#include "companion/PipeWireVideoSampler.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

// libpipewire's method calls are macros made of GNU statement expressions,
// which GCC accepts from its system headers and clang reports.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include "companion/ScreenPixelFormat.h"

namespace ivra::companion {

namespace {

// The channel masks of a 32-bit video format, read as a little-endian word.
std::optional<ScreenPixelFormat> PixelFormatOf(uint32_t videoFormat) {
    // BGRx lies in memory as B, G, R, x; read little-endian, B is the low byte, hence 0x00ff0000,
    // 0x0000ff00, 0x000000ff. Each alpha layout shares its x twin's masks since no mask covers the
    // fourth byte; any other format gives nullopt, and Sample then reads nothing.
    switch (videoFormat) {
        case SPA_VIDEO_FORMAT_BGRx:
        case SPA_VIDEO_FORMAT_BGRA: return ScreenPixelFormat{0x00ff0000, 0x0000ff00, 0x000000ff, false};
        case SPA_VIDEO_FORMAT_RGBx:
        case SPA_VIDEO_FORMAT_RGBA: return ScreenPixelFormat{0x000000ff, 0x0000ff00, 0x00ff0000, false};
        case SPA_VIDEO_FORMAT_xRGB:
        case SPA_VIDEO_FORMAT_ARGB: return ScreenPixelFormat{0x0000ff00, 0x00ff0000, 0xff000000, false};
        case SPA_VIDEO_FORMAT_xBGR:
        case SPA_VIDEO_FORMAT_ABGR: return ScreenPixelFormat{0xff000000, 0x00ff0000, 0x0000ff00, false};
        default: return std::nullopt;
    }
}

// The formats offered to the producer: raw video in one of the layouts
// above, any size and rate.
const spa_pod* BuildEnumFormat(spa_pod_builder& builder) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    // The object is pushed first and popped last, its pop yielding the finished pod; each choice
    // pushed inside is popped before the next property.
    spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&builder, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&builder, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&builder, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&builder, SPA_MEDIA_SUBTYPE_raw);

    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Enum, 0);
    // In an Enum choice the first value is the default and the rest are the options, which is why
    // BGRx is written again in the list.
    spa_pod_builder_id(&builder, SPA_VIDEO_FORMAT_BGRx);  // the default
    for (const uint32_t format :
         {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_xBGR,
          SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_ABGR}) {
        spa_pod_builder_id(&builder, format);
    }
    spa_pod_builder_pop(&builder, &choice);

    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Range, 0);
    // A Range choice holds default, minimum and maximum: 1920x1080 preferred, anything from 1x1 to
    // 16384x16384 accepted.
    spa_pod_builder_rectangle(&builder, 1920, 1080);
    spa_pod_builder_rectangle(&builder, 1, 1);
    spa_pod_builder_rectangle(&builder, 16384, 16384);
    spa_pod_builder_pop(&builder, &choice);

    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(&builder, 30, 1);
    spa_pod_builder_fraction(&builder, 0, 1);
    spa_pod_builder_fraction(&builder, 1000, 1);
    spa_pod_builder_pop(&builder, &choice);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
}

// Buffers the sampler can read in place: plain memory or memfd (mapped by
// the stream), never DMA-BUF, which would need the GPU to read.
const spa_pod* BuildBuffers(spa_pod_builder& builder) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_dataType, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Flags, 0);
    // The allowed data types form a bitmask, each bit shifted by its SPA_DATA value.
    spa_pod_builder_int(&builder, (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd));
    spa_pod_builder_pop(&builder, &choice);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
}

}  // namespace

struct PipeWireVideoSampler::State {
    PipeWireVideoSampler* owner = nullptr;
    ColourSink colours;
    EndSink ended;

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    pw_stream* stream = nullptr;
    spa_hook streamListener{};

    // The loop thread's own.
    std::optional<ScreenPixelFormat> format;
    uint32_t width = 0;
    uint32_t height = 0;
    // Empty until a frame is first sampled, so the first frame is always taken.
    std::optional<uint64_t> nextSampleMs;
    // A frame whose colour equals this one is not reported again.
    std::optional<light::RgbCell> lastColour;
    bool endTold = false;

    ~State() {
        // A Start that failed before making the loop leaves nothing to undo; the null checks below
        // let a State abandoned part way through Start be destroyed the same way.
        if (loop == nullptr) return;
        pw_thread_loop_lock(loop);
        // Ending the stream reports its end: nobody is told any more.
        colours = {};
        ended = {};
        if (stream != nullptr) {
            // Each listener is removed before its object goes, so no callback reaches this State
            // during teardown.
            spa_hook_remove(&streamListener);
            pw_stream_destroy(stream);
        }
        if (core != nullptr) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
        }
        pw_thread_loop_unlock(loop);
        // The thread is stopped only after the lock is let go, since stopping waits for the
        // thread; the context and loop are destroyed once no thread uses them.
        pw_thread_loop_stop(loop);
        if (context != nullptr) pw_context_destroy(context);
        pw_thread_loop_destroy(loop);
    }

    void End(const std::string& why) {
        if (endTold) return;
        endTold = true;
        if (ended) ended(why);
    }

    void Sample(const spa_buffer& buffer) {
        if (!format || width == 0 || height == 0 || buffer.n_datas < 1) return;
        const spa_data& data = buffer.datas[0];
        if (data.data == nullptr || data.chunk == nullptr) return;
        if ((data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) return;
        // Every accepted layout has four bytes per pixel; 64-bit maths keeps the products below
        // from wrapping, and a stride of zero means packed rows.
        const uint64_t rowBytes = uint64_t{width} * 4;
        const uint64_t stride = data.chunk->stride > 0 ? static_cast<uint64_t>(data.chunk->stride) : rowBytes;
        const uint64_t offset = data.chunk->offset;
        // A frame that claims more than its memory holds is not read.
        if (stride < rowBytes || offset + stride * (height - 1) + rowBytes > data.maxsize) return;
        const auto* pixels = static_cast<const uint8_t*>(data.data) + offset;
        light::ScreenGridBuilder grid(width, height);
        const uint32_t xStep = SampleStep(width, light::kScreenGridColumns);
        const uint32_t yStep = SampleStep(height, light::kScreenGridRows);
        // Only every yStep-th row is read, from row 0, with xStep passed on for the columns.
        for (uint32_t y = 0; y < height; y += yStep) AddPixelRow(grid, *format, pixels + stride * y, width, y, xStep);
        ++owner->samples_;
        const light::RgbCell colour = light::ReduceScreenGrid(grid.Grid());
        if (lastColour && *lastColour == colour) return;
        lastColour = colour;
        if (colours) colours(colour);
    }

    // --- callbacks, on the loop's thread ---

    static void OnProcess(void* data) {
        auto* self = static_cast<State*>(data);
        // Only the newest frame matters; older ones go straight back.
        pw_buffer* newest = nullptr;
        // Drains the queue, handing each older buffer back as soon as a newer one appears, so at
        // most one is held.
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream)) {
            if (newest != nullptr) pw_stream_queue_buffer(self->stream, newest);
            newest = buffer;
        }
        if (newest == nullptr) return;
        const uint64_t now = self->owner->clock_.NowMs();
        // The next time counts from now, not from the last deadline, so a late frame starts no
        // burst of catch-up samples; frames in between go back unread.
        if (!self->nextSampleMs || now >= *self->nextSampleMs) {
            self->nextSampleMs = now + kSamplePeriodMs;
            self->Sample(*newest->buffer);
        }
        // The newest buffer goes back whether sampled or not.
        pw_stream_queue_buffer(self->stream, newest);
    }

    static void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<State*>(data);
        // Other params, and a null one, change nothing here.
        if (id != SPA_PARAM_Format || param == nullptr) return;
        uint32_t mediaType = 0;
        uint32_t mediaSubtype = 0;
        spa_video_info_raw info{};
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
            mediaSubtype != SPA_MEDIA_SUBTYPE_raw || spa_format_video_raw_parse(param, &info) < 0) {
            self->format.reset();
            return;
        }
        // An unlisted layout gives nullopt, which stops sampling while width and height still
        // update.
        self->format = PixelFormatOf(info.format);
        self->width = info.size.width;
        self->height = info.size.height;
        uint8_t buffer[256];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        const spa_pod* params[] = {BuildBuffers(builder)};
        // The buffer request answers each format, so the producer allocates only memory the
        // sampler can read in place.
        pw_stream_update_params(self->stream, params, 1);
    }

    static void OnStreamStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
        auto* self = static_cast<State*>(data);
        if (state == PW_STREAM_STATE_ERROR) {
            self->End(std::string("the screen's video stream failed: ") + (error ? error : "no reason given"));
        } else if (state == PW_STREAM_STATE_UNCONNECTED) {
            self->End("the screen's video stream ended");
        }
    }

    static void OnCoreError(void* data, uint32_t id, int, int res, const char* message) {
        auto* self = static_cast<State*>(data);
        // Errors about other objects on the connection are ignored; only one on the core itself
        // ends sampling.
        if (id != PW_ID_CORE) return;
        // res carries a negative errno, so its absolute value goes to strerror when no message
        // comes.
        self->End(std::string("the connection to PipeWire was lost: ") +
                  (message ? message : std::strerror(res < 0 ? -res : res)));
    }
};

PipeWireVideoSampler::PipeWireVideoSampler(IClock& clock) : clock_(clock) {}

PipeWireVideoSampler::~PipeWireVideoSampler() {
    Stop();
}

bool PipeWireVideoSampler::Start(int remoteFd, uint32_t nodeId, ColourSink colours, EndSink ended, std::string& error) {
    // Any earlier stream is torn down first, so one sampler runs one stream.
    Stop();
    pw_init(nullptr, nullptr);
    auto state = std::make_unique<State>();
    state->owner = this;
    state->colours = std::move(colours);
    state->ended = std::move(ended);
    // Closes the descriptor only while this function still owns it; from the connect call on
    // remoteFd is -1. Returning drops state, whose destructor undoes what was made.
    const auto fail = [&](std::string why) {
        if (remoteFd >= 0) ::close(remoteFd);
        error = std::move(why);
        return false;
    };
    state->loop = pw_thread_loop_new("ivra-screen-video", nullptr);
    if (state->loop == nullptr) return fail("PipeWire's loop could not be made");
    state->context = pw_context_new(pw_thread_loop_get_loop(state->loop), nullptr, 0);
    if (state->context == nullptr) return fail("PipeWire's context could not be made");
    if (pw_thread_loop_start(state->loop) < 0) return fail("PipeWire's loop could not be started");

    // Everything up to the unlock runs under the loop's lock, so no callback sees a half-built
    // State.
    pw_thread_loop_lock(state->loop);
    // pw_context_connect_fd owns the descriptor from here on, even when it fails.
    state->core = remoteFd >= 0 ? pw_context_connect_fd(state->context, remoteFd, nullptr, 0)
                                : pw_context_connect(state->context, nullptr, 0);
    remoteFd = -1;
    if (state->core == nullptr) {
        // errno is read at once, before the unlock can change it.
        const int code = errno;
        pw_thread_loop_unlock(state->loop);
        return fail(std::string("the connection to PipeWire failed: ") + std::strerror(code));
    }
    // Built once and shared by every sampler; each listener gets its own State as data.
    static const pw_core_events kCoreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.error = State::OnCoreError;
        return events;
    }();
    pw_core_add_listener(state->core, &state->coreListener, &kCoreEvents, state.get());

    state->stream = pw_stream_new(state->core, "ivra-screen-colour",
                                  pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                    PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (state->stream == nullptr) {
        const int code = errno;
        pw_thread_loop_unlock(state->loop);
        return fail(std::string("the video stream could not be made: ") + std::strerror(code));
    }
    static const pw_stream_events kStreamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = State::OnStreamStateChanged;
        events.param_changed = State::OnParamChanged;
        events.process = State::OnProcess;
        return events;
    }();
    pw_stream_add_listener(state->stream, &state->streamListener, &kStreamEvents, state.get());
    uint8_t buffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    const spa_pod* params[] = {BuildEnumFormat(builder)};
    // MAP_BUFFERS has the stream map memfd buffers, so Sample can read data.data for both types
    // BuildBuffers allows.
    const int connected = pw_stream_connect(
        state->stream, PW_DIRECTION_INPUT, nodeId,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    // Callbacks may run from here on; they hold the State's address, which moving the pointer into
    // state_ leaves unchanged.
    pw_thread_loop_unlock(state->loop);
    if (connected < 0) return fail(std::string("the video stream could not connect: ") + spa_strerror(connected));
    state_ = std::move(state);
    return true;
}

void PipeWireVideoSampler::Stop() {
    // The state's destructor takes the loop's lock, so no callback runs
    // while it goes, and none after.
    state_.reset();
}

}  // namespace ivra::companion
