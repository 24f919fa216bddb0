// The sound the computer plays, captured from a PulseAudio daemon of the
// test's own: a tone played into the default output shows in its band and
// falls away when it ends; a server that is not there, or goes away, is
// said plainly and tried again seconds later.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "EnvironmentOverride.h"
#include "Eventually.h"
#include "ManualClock.h"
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
    const double ratio =
        std::pow(SoundFrameBuilder::kHighestHz / SoundFrameBuilder::kLowestHz, 1.0 / SoundFrameBuilder::kBands);
    return static_cast<size_t>(std::log(hz / SoundFrameBuilder::kLowestHz) / std::log(ratio));
}

// Band levels as the music light would get them, from the source's frames.
class Levels {
public:
    light::ISoundFrameSource::FrameSink Sink() {
        return [this](const light::SoundFrame& frame) {
            std::lock_guard<std::mutex> lock(lock_);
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
        return frames_ > 0;
    }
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

TEST(PulseMonitorSourceTest, ToneInTheDefaultOutputShowsInItsBandAndFallsAwayAfter) {
    auto daemon = std::make_unique<PrivatePulseAudio>();
    ASSERT_TRUE(daemon->Started()) << daemon->Error();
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
    EXPECT_EQ(states.Last(), source.State());

    constexpr double kToneHz = 1000;
    const size_t band = BandOf(kToneHz);
    const auto tone = daemon->Pactl({"load-module", "module-sine", "sink=music_out", "frequency=1000"});
    ASSERT_TRUE(tone);
    ASSERT_TRUE(Eventually([&] { return levels.Band(band) > 1000; })) << levels.Band(band);
    // A steady tone: once risen, the band's level holds and its neighbours
    // two away stay dark.
    auto awaitFrames = [&levels](size_t count) {
        const size_t seen = levels.Frames();
        return Eventually([&] { return levels.Frames() >= seen + count; });
    };
    ASSERT_TRUE(awaitFrames(30));
    const int32_t playing = levels.Band(band);
    ASSERT_TRUE(awaitFrames(30));
    EXPECT_NEAR(levels.Band(band), playing, playing / 20);
    EXPECT_EQ(levels.Band(band - 2), 0);
    EXPECT_EQ(levels.Band(band + 2), 0);

    std::string module = *tone;
    while (!module.empty() && std::isspace(static_cast<unsigned char>(module.back()))) module.pop_back();
    ASSERT_TRUE(daemon->Pactl({"unload-module", module}));
    EXPECT_TRUE(Eventually([&] { return levels.AllZero(); })) << levels.Band(band);

    // The server goes away: said, and tried again 2 s later.
    daemon.reset();
    ASSERT_TRUE(Eventually([&] { return source.State().phase == Phase::kUnavailable; }));
    EXPECT_NE(source.State().detail.find("went away"), std::string::npos) << source.State().detail;

    source.Stop();
    const size_t stoppedAt = levels.Frames();
    EXPECT_EQ(source.State().phase, Phase::kStopped);
    EXPECT_FALSE(source.CurrentWait().waiting);
    EXPECT_EQ(levels.Frames(), stoppedAt);
}

TEST(PulseMonitorSourceTest, NoServerIsSaidAndTriedAgainAfterAGrowingPause) {
    sim::TemporaryFolder folder("ivra-no-pulse");
    sim::EnvironmentOverride environment;
    environment.Set("PULSE_SERVER", "unix:" + (folder.Path() / "no-such-socket").string());
    environment.Set("PULSE_CLIENTCONFIG", (folder.Path() / "client.conf").string());
    sim::ManualClock clock(5000);
    PulseMonitorSoundSource source(clock);
    States states;
    source.Start([](const light::SoundFrame&) {}, states.Sink());

    ASSERT_TRUE(Eventually([&] { return source.CurrentWait().deadlineMs == 7000u; }));
    const FeedSourceState state = source.State();
    EXPECT_EQ(state.phase, Phase::kUnavailable);
    EXPECT_EQ(state.detail.rfind("no sound server reachable (", 0), 0u) << state.detail;
    EXPECT_NE(state.detail.find("trying again in 2 s"), std::string::npos) << state.detail;
    EXPECT_EQ(states.Last(), state);

    // The next try comes when the clock has moved on by 2 s, and then waits 4 s.
    clock.Advance(2000);
    ASSERT_TRUE(Eventually([&] { return source.CurrentWait().deadlineMs == 11000u; }));
    EXPECT_NE(source.State().detail.find("trying again in 4 s"), std::string::npos) << source.State().detail;
    source.Stop();
    EXPECT_EQ(source.State().phase, Phase::kStopped);
}

}  // namespace
}  // namespace ivra::companion
