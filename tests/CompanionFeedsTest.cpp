// The music and screen-colour effects' data: the program's own sources run
// only while the first keyboard shows the effect that needs them, and the
// data reaches that keyboard (and is dropped while it is away).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimKeyboardCatalogue.h"
#include "TemporaryFolder.h"
#include "companion/SoundFrameBuilder.h"
#include "base/UiLoop.h"
#include "drivers/KestrelUSBDevice.h"
#include "services/CompanionFeeds.h"
#include "services/DeviceService.h"

namespace ivra {
namespace {

// A source that records whether it runs and hands on what the test gives it.
template <typename Interface, typename Data>
class ScriptedSource final : public Interface {
public:
    explicit ScriptedSource(std::shared_ptr<std::atomic<int>> starts) : starts_(std::move(starts)) {}
    void Start(std::function<void(const Data&)> sink, typename Interface::StateSink states) override {
        sink_ = std::move(sink);
        ++*starts_;
        state_ = {light::FeedSourceState::Phase::kRunning, "scripted"};
        states(state_);
    }
    void Stop() override {
        sink_ = {};
        state_ = {};
    }
    light::FeedSourceState State() const override { return state_; }
    void Give(const Data& data) {
        if (sink_) sink_(data);
    }
    bool Running() const { return static_cast<bool>(sink_); }

private:
    std::shared_ptr<std::atomic<int>> starts_;
    std::function<void(const Data&)> sink_;
    light::FeedSourceState state_;
};
using ScriptedSound = ScriptedSource<light::ISoundFrameSource, light::SoundFrame>;
using ScriptedScreen = ScriptedSource<light::IScreenColourSource, light::ScreenColour>;

class CompanionFeedsTest : public ::testing::Test {
protected:
    CompanionFeedsTest() : catalogue_(testing::KeyboardCatalogue()), service_(catalogue_, &backend_) {
        backend_.SetInstantTimeouts(true);
        service_.SetDataRoots(dataRoot_.Path(), IVRA_SOURCE_DIR);
        EXPECT_TRUE(service_.BuildDevices(loop_, loop_, nullptr, {}, clock_));
        auto sound = std::make_unique<ScriptedSound>(soundStarts_);
        auto screen = std::make_unique<ScriptedScreen>(screenStarts_);
        sound_ = sound.get();
        screen_ = screen.get();
        feeds_.SetSoundSource(std::move(sound));
        feeds_.SetScreenSource(std::move(screen));
    }
    ~CompanionFeedsTest() override { service_.CloseDevices(); }

    void Plug() {
        backend_.Plug(keyboard_);
        ASSERT_EQ(service_.ScanOnce(), ScanPassResult::kDone);
        // The connect timer runs: the keyboard reads its state.
        for (int i = 0; i < 20; ++i) {
            clock_.Advance(100);
            loop_.Pump();
        }
    }
    ILightingPart& Lights() { return *service_.Pages().at(0).device->Lighting(); }

    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_;
    sim::TemporaryFolder dataRoot_{"ivra-feeds"};
    DeviceService service_;
    std::shared_ptr<sim::SimKeyboard> keyboard_ = std::make_shared<sim::SimKeyboard>();
    std::shared_ptr<std::atomic<int>> soundStarts_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> screenStarts_ = std::make_shared<std::atomic<int>>(0);
    ScriptedSound* sound_ = nullptr;
    ScriptedScreen* screen_ = nullptr;
    CompanionFeeds feeds_{service_};
};

TEST_F(CompanionFeedsTest, EachSourceRunsOnlyWhileTheKeyboardShowsItsEffect) {
    feeds_.Refresh();
    EXPECT_FALSE(sound_->Running()) << "no keyboard";
    Plug();
    Lights().TryEffect(3);
    feeds_.Refresh();
    EXPECT_FALSE(sound_->Running());
    EXPECT_FALSE(screen_->Running());

    // The keyboard tells when its effect changes: no Refresh needed.
    Lights().TryEffect(29);
    EXPECT_TRUE(sound_->Running());
    EXPECT_FALSE(screen_->Running());
    Lights().TryEffect(30);
    EXPECT_FALSE(sound_->Running());
    EXPECT_TRUE(screen_->Running());
    Lights().TryEffect(1);
    EXPECT_FALSE(sound_->Running());
    EXPECT_FALSE(screen_->Running());
    EXPECT_EQ(*soundStarts_, 1);
    EXPECT_EQ(*screenStarts_, 1);

    // The keyboard goes away: the capture stops with it.
    Lights().TryEffect(29);
    ASSERT_TRUE(sound_->Running());
    backend_.Unplug(backend_.IdOf(*keyboard_));
    ASSERT_EQ(service_.ScanOnce(), ScanPassResult::kDone);
    loop_.Pump();
    feeds_.Refresh();
    EXPECT_FALSE(sound_->Running());
}

TEST_F(CompanionFeedsTest, EveryThirdFrameReachesTheKeyboardAndNothingWithoutIt) {
    light::SoundFrame loud{};
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i % 2 == 0) ? 900 : -900;
    feeds_.FeedSoundFrame(loud);
    feeds_.FeedSoundFrame({});
    feeds_.FeedSoundFrame(loud);
    EXPECT_EQ(feeds_.Count().bandSets, 0u);
    EXPECT_EQ(feeds_.Count().dropped, 1u) << "the third frame had no keyboard to go to";

    Plug();
    feeds_.Refresh();
    Lights().TryEffect(29);
    for (int i = 0; i < 3; ++i) sound_->Give(i % 2 == 0 ? loud : light::SoundFrame{});
    EXPECT_EQ(feeds_.Count().soundFrames, 6u);
    EXPECT_EQ(feeds_.Count().bandSets, 1u);
    EXPECT_GT(feeds_.LastBandLevels()[0], 0);

    Lights().TryEffect(30);
    screen_->Give(light::ScreenColourOf(10, 20, 30));
    EXPECT_EQ(feeds_.Count().screenColours, 1u);
    // The screen-colour effect paints every key with it.
    const std::vector<std::vector<uint32_t>> frames = Lights().PreviewFrames(std::nullopt, 1);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(light::LedColour(frames.back().at(0)), (light::Rgb{10, 20, 30}));
}

// A tone's loudness shows in the music effect's bars: the keys the bars
// reach in a frame grow with it, and silence reaches none.
TEST_F(CompanionFeedsTest, TheStreamedFramesFollowTheTonesLevel) {
    std::vector<std::string> notices;
    ASSERT_TRUE(service_.LoadCurrentProfile(*service_.Pages().at(0).device, notices).Ready());
    Plug();
    feeds_.Refresh();
    light::AudioLightSettings music = Lights().AudioLight();
    music.mode = 0;  // vertical bars
    music.sevenColourFlags = 0;
    music.foreground = {0, 255, 0};
    music.background = {0, 0, 60};
    ASSERT_TRUE(Lights().ChangeAudioLight(music).Ok());
    Lights().TryEffect(29);
    const auto reached = [&](double amplitude) {
        companion::SoundFrameBuilder builder(48000);
        std::vector<float> tone(48000 / 5);  // 200 ms
        // A chord of tones, one in every few bands, so every bar has something.
        for (size_t i = 0; i < tone.size(); ++i) {
            double sum = 0;
            for (double hz = 40; hz < 15000; hz *= 1.6) sum += std::sin(2 * M_PI * hz * static_cast<double>(i) / 48000);
            tone[i] = static_cast<float>(amplitude * sum / 13);
        }
        builder.Push(tone, [&](const light::SoundFrame& frame) { sound_->Give(frame); });
        // One step of the effect with the last band set handed on.
        const std::vector<uint32_t> frame = Lights().PreviewFrames(std::nullopt, 1).back();
        size_t lit = 0;
        for (uint32_t led : frame) lit += light::LedColour(led) == music.foreground ? 1 : 0;
        return lit;
    };
    const size_t silent = reached(0.0);
    const size_t quiet = reached(0.1);
    const size_t loud = reached(1.0);
    EXPECT_EQ(silent, 0u) << quiet << " " << loud;
    EXPECT_GT(quiet, silent);
    EXPECT_GT(loud, quiet);
}

}  // namespace
}  // namespace ivra
