// The sound the computer plays, captured from a PulseAudio daemon of the
// test's own: a tone played into the default output shows in its band and
// falls away when it ends; a server that is not there, or goes away, is
// said plainly and tried again seconds later.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <vector>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "EnvironmentOverride.h"
#include "Eventually.h"
#include "ManualClock.h"
#include "PrivatePipeWire.h"
#include "PrivatePulseAudio.h"
#include "TemporaryFolder.h"
#include "companion/PulseMonitorSoundSource.h"
#include "companion/SoundFrameBuilder.h"
#include "models/lighting/SoundFrameReducer.h"

namespace ivra::companion {
namespace {

using light::FeedSourceState;
using Phase = light::FeedSourceState::Phase;
using sim::PrivatePulseAudio;
using testing::Eventually;

// The band a frequency falls in.
size_t BandOf(double hz) {
    // Bands split the range from kLowestHz to kHighestHz into equal ratios: ratio is the factor
    // one band spans, and kBands such factors multiplied together make the whole range.
    const double ratio =
        std::pow(SoundFrameBuilder::kHighestHz / SoundFrameBuilder::kLowestHz, 1.0 / SoundFrameBuilder::kBands);
    // The band is the number of whole ratio steps hz lies above kLowestHz, truncated toward zero.
    // For example, a frequency a little above kLowestHz times ratio cubed gives band 3.
    return static_cast<size_t>(std::log(hz / SoundFrameBuilder::kLowestHz) / std::log(ratio));
}

// Band levels as the music light would get them, from the source's frames.
class Levels {
public:
    // The returned sink captures this object, so the Levels must outlive every call made through
    // it. The mutex lets the test read levels while frames keep arriving.
    light::ISoundFrameSource::FrameSink Sink() {
        return [this](const light::SoundFrame& frame) {
            std::lock_guard<std::mutex> lock(lock_);
            // The reducer yields levels for only some frames, so latest_ keeps the last levels it
            // gave, while frames_ counts every frame received.
            if (auto levels = reducer_.Take(frame)) latest_ = *levels;
            ++frames_;
        };
    }
    int32_t Band(size_t band) {
        std::lock_guard<std::mutex> lock(lock_);
        return latest_[band];
    }
    bool AllZero() {
        std::lock_guard<std::mutex> lock(lock_);
        for (int32_t level : latest_) {
            if (level != 0) return false;
        }
        // At least one frame must have arrived, so the zero-initialised levels from before any
        // frame do not count as silence.
        return frames_ > 0;
    }
    // The tests use this count to wait until a given number of further frames has arrived.
    size_t Frames() {
        std::lock_guard<std::mutex> lock(lock_);
        return frames_;
    }

private:
    std::mutex lock_;
    light::SoundFrameReducer reducer_;
    light::AudioBandLevels latest_{};
    size_t frames_ = 0;
};

class States {
public:
    // Only the most recent state is kept; earlier ones are overwritten.
    light::ISoundFrameSource::StateSink Sink() {
        return [this](const FeedSourceState& state) {
            std::lock_guard<std::mutex> lock(lock_);
            last_ = state;
        };
    }
    FeedSourceState Last() {
        std::lock_guard<std::mutex> lock(lock_);
        return last_;
    }

private:
    std::mutex lock_;
    FeedSourceState last_;
};

// A program the test starts and ends (by its process id) when it goes.
class Child {
public:
    // argv points into the strings of arguments, which live until the constructor returns; that is
    // long enough, because the child passes them to execvp straight after the fork.
    explicit Child(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        // In the child, execvp replaces the process; if it fails, _exit(127) ends the child at
        // once, without running destructors or returning into the test.
        if (pid_ == 0) {
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Child() {
        // A failed fork leaves pid_ at -1, so there is nothing to end; otherwise the program gets
        // SIGTERM and is waited for, so no zombie is left.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Splits PATH on ':' and looks in each folder for an executable named program. The loop runs while
// start <= size, so an empty last entry is tried too, and an unset PATH gives one empty entry.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (::access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// A 16-bit mono WAV of a sine.
void WriteTone(const std::filesystem::path& path, double hz, double seconds) {
    constexpr uint32_t kRate = 48000;
    // The duration is truncated to whole samples at 48 kHz, so 20 s gives 960000 samples.
    const auto samples = static_cast<uint32_t>(seconds * kRate);
    std::vector<uint8_t> bytes;
    // Writes value little-endian, lowest byte first, in size bytes, as the RIFF format requires.
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts the 36 header bytes after this field plus two bytes per sample; 1 s
    // gives 36 + 96000 = 96036.
    put(36 + samples * 2, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The fmt chunk holds its length 16, format 1 (PCM), one channel, the sample rate, bytes per
    // second (rate × 2), block alignment 2 and 16 bits per sample.
    for (auto [value, size] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {kRate, 4}, {kRate * 2, 4}, {2u, 2}, {16u, 2}}) {
        put(value, size);
    }
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(samples * 2, 4);
    for (uint32_t n = 0; n < samples; ++n) {
        // Half amplitude puts the peak at about 16384 (0.5 × 32767, rounded).
        const double value = 0.5 * std::sin(2 * std::numbers::pi * hz * n / kRate);
        // Casting through int16_t keeps the two's-complement bits of negative samples before they
        // are written as an unsigned 16-bit value.
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 32767))), 2);
    }
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(PulseMonitorSourceTest, ToneInTheDefaultOutputShowsInItsBandAndFallsAwayAfter) {
    // Held in a unique_ptr so the test can end the daemon partway through by resetting it.
    auto daemon = std::make_unique<PrivatePulseAudio>();
    ASSERT_TRUE(daemon->Started()) << daemon->Error();
    // A null sink is an output with no hardware behind it. Its monitor carries whatever is played
    // into it, and its description "Music" is the name the source's detail must show.
    ASSERT_TRUE(daemon->Pactl(
        {"load-module", "module-null-sink", "sink_name=music_out", "sink_properties=device.description=Music"}));
    ASSERT_TRUE(daemon->Pactl({"set-default-sink", "music_out"}));

    PulseMonitorSoundSource source;
    Levels levels;
    States states;
    source.Start(levels.Sink(), states.Sink());
    ASSERT_TRUE(Eventually([&] { return source.State().phase == Phase::kRunning; })) << source.State().detail;
    const std::string detail = source.State().detail;
    EXPECT_NE(detail.find("pulseaudio"), std::string::npos) << detail;
    EXPECT_NE(detail.find(": Monitor of Music"), std::string::npos) << detail;
    // The state sink must have been told the same state that the source reports.
    EXPECT_EQ(states.Last(), source.State());

    constexpr double kToneHz = 1000;
    const size_t band = BandOf(kToneHz);
    // Pactl yields the command's output, here the new module's index, which is needed to unload
    // the sine later.
    const auto tone = daemon->Pactl({"load-module", "module-sine", "sink=music_out", "frequency=1000"});
    ASSERT_TRUE(tone);
    // The 1000 here is a level threshold, not the tone's 1000 Hz.
    ASSERT_TRUE(Eventually([&] { return levels.Band(band) > 1000; })) << levels.Band(band);
    // A steady tone: once risen, the band's level holds and its neighbours
    // two away stay dark.
    auto awaitFrames = [&levels](size_t count) {
        // seen is taken when the lambda is called, so it waits for count frames after that moment.
        const size_t seen = levels.Frames();
        return Eventually([&] { return levels.Frames() >= seen + count; });
    };
    ASSERT_TRUE(awaitFrames(30));
    const int32_t playing = levels.Band(band);
    ASSERT_TRUE(awaitFrames(30));
    // Between two spans of 30 frames, the level may move by at most a twentieth of itself.
    EXPECT_NEAR(levels.Band(band), playing, playing / 20);
    // The bands two away are checked; the adjacent bands are not.
    EXPECT_EQ(levels.Band(band - 2), 0);
    EXPECT_EQ(levels.Band(band + 2), 0);

    std::string module = *tone;
    while (!module.empty() && std::isspace(static_cast<unsigned char>(module.back()))) module.pop_back();
    // Trailing whitespace was cut from the output so that the bare index can be passed to
    // unload-module.
    ASSERT_TRUE(daemon->Pactl({"unload-module", module}));
    EXPECT_TRUE(Eventually([&] { return levels.AllZero(); })) << levels.Band(band);

    // Another default output: its monitor is recorded from then on.
    ASSERT_TRUE(daemon->Pactl(
        {"load-module", "module-null-sink", "sink_name=other_out", "sink_properties=device.description=Other"}));
    // The source must follow the new default sink without being restarted.
    ASSERT_TRUE(daemon->Pactl({"set-default-sink", "other_out"}));
    EXPECT_TRUE(Eventually([&] { return source.State().detail.ends_with(": Monitor of Other"); }))
        << source.State().detail;
    EXPECT_EQ(source.State().phase, Phase::kRunning);

    // The server goes away: said, and tried again 2 s later.
    daemon.reset();
    ASSERT_TRUE(Eventually([&] { return source.State().phase == Phase::kUnavailable; }));
    EXPECT_NE(source.State().detail.find("went away"), std::string::npos) << source.State().detail;

    source.Stop();
    // After Stop returns, no further frames may arrive and no retry may be pending.
    const size_t stoppedAt = levels.Frames();
    EXPECT_EQ(source.State().phase, Phase::kStopped);
    EXPECT_FALSE(source.CurrentWait().waiting);
    EXPECT_EQ(levels.Frames(), stoppedAt);
}

TEST(PulseMonitorSourceTest, NoServerIsSaidAndTriedAgainAfterAGrowingPause) {
    sim::TemporaryFolder folder("ivra-no-pulse");
    sim::EnvironmentOverride environment;
    // The server address is a socket path inside an empty folder, so every connection attempt
    // fails.
    environment.Set("PULSE_SERVER", "unix:" + (folder.Path() / "no-such-socket").string());
    environment.Set("PULSE_CLIENTCONFIG", (folder.Path() / "client.conf").string());
    // The manual clock starts at 5000 ms and moves only when the test advances it, so retry
    // deadlines are exact.
    sim::ManualClock clock(5000);
    PulseMonitorSoundSource source(clock);
    States states;
    source.Start([](const light::SoundFrame&) {}, states.Sink());

    // The first attempt fails at 5000 ms, and the retry is set 2 s later: 5000 + 2000 = 7000.
    ASSERT_TRUE(Eventually([&] { return source.CurrentWait().deadlineMs == 7000u; }));
    const FeedSourceState state = source.State();
    EXPECT_EQ(state.phase, Phase::kUnavailable);
    // rfind at position 0 checks that the detail starts with this text.
    EXPECT_EQ(state.detail.rfind("no sound server reachable (", 0), 0u) << state.detail;
    EXPECT_NE(state.detail.find("trying again in 2 s"), std::string::npos) << state.detail;
    EXPECT_EQ(states.Last(), state);

    // The next try comes when the clock has moved on by 2 s, and then waits 4 s.
    clock.Advance(2000);
    // At 7000 ms the second attempt fails and the pause doubles: 7000 + 4000 = 11000.
    ASSERT_TRUE(Eventually([&] { return source.CurrentWait().deadlineMs == 11000u; }));
    EXPECT_NE(source.State().detail.find("trying again in 4 s"), std::string::npos) << source.State().detail;
    source.Stop();
    EXPECT_EQ(source.State().phase, Phase::kStopped);
}

TEST(PulseMonitorSourceTest, PipeWiresPulseServerServesTheSameMonitor) {
    // scripts/install-deps.sh installs both (pipewire-pulse, pipewire-bin).
    ASSERT_TRUE(OnPath("pipewire-pulse") && OnPath("pw-play")) << "pipewire-pulse or pw-play is not installed";
    sim::PrivatePipeWire pipewire;
    ASSERT_TRUE(pipewire.Ready()) << pipewire.Error();
    // XDG_RUNTIME_DIR must be set at this point; pipewire-pulse's socket is pulse/native under it.
    const std::filesystem::path socket = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "pulse" / "native";
    sim::EnvironmentOverride environment;
    environment.Set("PULSE_SERVER", "unix:" + socket.string());
    environment.Unset("PULSE_COOKIE");
    environment.Set("PULSE_CLIENTCONFIG", (pipewire.Scratch() / "client.conf").string());
    // Declared before source, so it is destroyed after it: the source goes first, then the server
    // gets SIGTERM.
    Child server({"pipewire-pulse"});
    ASSERT_TRUE(server.Started());

    PulseMonitorSoundSource source;
    Levels levels;
    States states;
    source.Start(levels.Sink(), states.Sink());
    // The server may still be starting: the source tries again on its own.
    const auto running = [&] { return source.State().phase == Phase::kRunning; };
    // Two waits in a row give more time, covering a first attempt that fails while the server is
    // still starting, followed by the source's own retry.
    ASSERT_TRUE(Eventually(running) || Eventually(running)) << source.State().detail;
    const std::string detail = source.State().detail;
    EXPECT_NE(detail.find("PipeWire"), std::string::npos) << detail;
    EXPECT_NE(detail.find(": Monitor of Test headset"), std::string::npos) << detail;

    const auto tone = pipewire.Scratch() / "tone.wav";
    // A 20 s tone outlasts the checks in the block below, so it only stops when the player is
    // ended.
    WriteTone(tone, 1000, 20);
    const size_t band = BandOf(1000);
    {
        // The player gets SIGTERM at the close of this block, which ends the tone.
        Child player({"pw-play", tone.string()});
        ASSERT_TRUE(Eventually([&] { return levels.Band(band) > 1000; }))
            << levels.Band(band) << " after " << levels.Frames() << " frames";
        // Past the start's click, the tone stays in its band.
        const size_t seen = levels.Frames();
        ASSERT_TRUE(Eventually([&] { return levels.Frames() >= seen + 30; }));
        EXPECT_GT(levels.Band(band), 1000);
        EXPECT_EQ(levels.Band(band + 2), 0);
    }
    // With the player gone, every band must fall back to zero.
    EXPECT_TRUE(Eventually([&] { return levels.AllZero(); })) << levels.Band(band);
    source.Stop();
}

}  // namespace
}  // namespace ivra::companion
