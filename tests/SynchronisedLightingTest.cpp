// Same mode and synchronised lighting: the common effect's animation, and
// every kind of simulated device taking the selected device's effect and
// showing one colour per step, on a manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Eventually.h"
#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimulateOption.h"
#include "TemporaryFolder.h"
#include "base/UiLoop.h"
#include "drivers/KestrelUSBDevice.h"
#include "models/lighting/SameMode.h"
#include "models/lighting/SynchronisedLightEngine.h"
#include "services/DeviceService.h"
#include "services/SynchronisedLighting.h"

namespace ivra {
namespace {

using light::PackLed;
using light::SynchronisedLightEngine;
using light::SynchronisedLightState;

// One step of each common effect from a known step state.
TEST(SynchronisedLightEngineTest, EachCommonEffectPaintsItsColour) {
    const light::Rgb red{255, 0, 0};
    // Each case gives a starting engine state, the number of Step calls, the milliseconds the
    // clock moves before each call and the packed colour expected from the last call.
    struct Case {
        const char* what;
        SynchronisedLightState state;
        int steps;
        uint64_t msBetween;
        uint32_t expected;
    };
    const Case cases[] = {
        {"steady: the colour at the brightness level", {1, 2, 0, 0, 0, red}, 1, 0, PackLed(red, 100)},
        {"steady ignores multicolour", {1, 4, 0, 0, 1, red}, 1, 0, PackLed(red, 255)},
        {"off is dark", {4, 4, 0, 0, 0, red}, 1, 0, 0},
        {"breathing down from 0 wraps to 127",
         {0, 4, 0, 0, 0, red},
         1,
         0,
         PackLed(red, static_cast<uint8_t>(255 * light::Curve128(127) / 256))},
        {"breathing up",
         {0, 4, 0, 1, 0, red},
         3,
         0,
         PackLed(red, static_cast<uint8_t>(255 * light::Curve128(3) / 256))},
        {"colour cycle steps the hue by one", {3, 4, 0, 0, 0, red}, 5, 0, PackLed(light::Hue(5), 255)},
        {"blink: lit after its half period", {2, 4, 4, 0, 0, red}, 1, 1400, PackLed(red, 255)},
        {"blink: dark again after another", {2, 4, 4, 0, 0, red}, 2, 1400, 0},
        {"blink: not yet toggled again", {2, 4, 4, 0, 0, red}, 2, 700, PackLed(red, 255)},
        {"blink in multicolour takes the next hue", {2, 4, 4, 0, 1, red}, 1, 1400, PackLed(light::Hue(14), 255)},
    };
    // A fresh engine per case, so no case sees another's phase. For the blink cases with 1400 ms,
    // the steps come at 1400 and 2800 ms: lit after the first, dark after the second. With 700 ms
    // the second step at 1400 ms is still lit.
    for (const Case& c : cases) {
        SynchronisedLightEngine engine;
        engine.SetState(c.state);
        uint32_t colour = 0;
        uint64_t now = 0;
        // now grows before each call: with 3 steps of 0 ms, all three Step calls see time 0.
        for (int i = 0; i < c.steps; ++i) colour = engine.Step(now += c.msBetween);
        EXPECT_EQ(colour, c.expected) << c.what;
    }
}

// Runs 256 steps at time 0 and records breathHue after each one. At any phase above 1, the hue
// must equal the one recorded after the step before.
TEST(SynchronisedLightEngineTest, MulticolourBreathingChangesHueOnlyWhileDark) {
    SynchronisedLightEngine engine;
    engine.SetState({0, 4, 0, 1, 1, {}});
    std::vector<uint8_t> hueAt;  // the hue index after each step, by phase
    for (int step = 0; step < 256; ++step) {
        engine.Step(0);
        const auto steps = engine.Steps();
        if (steps.breathPhase > 1) {
            EXPECT_EQ(steps.breathHue, hueAt.empty() ? steps.breathHue : hueAt.back())
                << "phase " << int(steps.breathPhase);
        }
        hueAt.push_back(steps.breathHue);
    }
    // Two breaths: the hue moved at phases 0 and 1 of each, 16 a time.
    EXPECT_EQ(hueAt.back(), 16 * 4 - 16 * 0) << "four moves of 16";
}

TEST(SynchronisedLightEngineTest, StepsComeEveryIntervalOfTheSpeedOnTheEffectTick) {
    for (uint8_t speed = 0; speed <= 4; ++speed) {
        SynchronisedLightEngine engine;
        engine.SetState({3, 4, speed, 0, 0, {}});
        int steps = 0;
        // Calls Pass once per millisecond from 0 to 10000 ms. Only calls that return a value count
        // as steps.
        for (uint64_t ms = 0; ms <= 10000; ++ms) steps += engine.Pass(ms).has_value() ? 1 : 0;
        // 640 ticks in ten seconds.
        EXPECT_EQ(steps, 640 / light::SpeedPasses(speed)) << "speed " << int(speed);
    }
}

class SynchronisedLightingTest : public ::testing::Test {
protected:
    // Timeouts return at once and the devices are simulated. Profiles are loaded before the
    // devices are plugged in. Twenty rounds of 100 ms on the manual clock give the connect timers
    // 2 s to run. Only devices whose command path isn't closed go into devices_, and all four
    // kinds must be there.
    void SetUp() override {
        backend_.SetInstantTimeouts(true);
        std::string error;
        ASSERT_TRUE(sim::CatalogueForSimulatedDevices(kDevices, DeviceCatalogue::Shipped(), catalogue_, error))
            << error;
        service_ = std::make_unique<DeviceService>(catalogue_, &backend_);
        service_->SetDataRoots(dataRoot_.Path(), IVRA_SOURCE_DIR);
        ASSERT_TRUE(service_->BuildDevices(loop_, loop_, nullptr, {}, clock_));
        for (const auto& page : service_->Pages()) {
            std::vector<std::string> notices;
            ASSERT_TRUE(service_->LoadCurrentProfile(*page.device, notices).Ready());
        }
        ASSERT_TRUE(sim::PlugSimulatedDevices(kDevices, backend_, error)) << error;
        ASSERT_EQ(service_->ScanOnce(), ScanPassResult::kDone);
        // The connect timers run: each device reads its state and takes its profile.
        for (int i = 0; i < 20; ++i) {
            clock_.Advance(100);
            loop_.Pump();
        }
        sync_ = std::make_unique<SynchronisedLighting>(*service_, clock_);
        for (const auto& page : service_->Pages()) {
            if (page.device && DeviceService::CommandPathOf(*page.device) != CommandPath::kClosed) {
                devices_.push_back(page.device.get());
            }
        }
        ASSERT_EQ(devices_.size(), 4u) << "keyboard, mouse, mouse pad and headset";
    }
    void TearDown() override {
        // Same mode is taken down before the devices close under it.
        sync_.reset();
        service_->CloseDevices();
    }

    // The first device in devices_ that passes the test. If none does, it throws, and the test
    // fails.
    KestrelUSBDevice& WithNeeds(bool (*has)(const KestrelUSBDevice&)) {
        for (KestrelUSBDevice* device : devices_) {
            if (has(*device)) return *device;
        }
        throw std::runtime_error("no such device");
    }
    KestrelUSBDevice& Mouse() {
        return WithNeeds([](const KestrelUSBDevice& d) { return d.Dpi() != nullptr; });
    }
    KestrelUSBDevice& Keyboard() {
        // The keyboard is told apart from the mouse by having macros but no DPI.
        return WithNeeds([](const KestrelUSBDevice& d) { return d.Macros() != nullptr && d.Dpi() == nullptr; });
    }
    void SetEffect(KestrelUSBDevice& device, uint8_t effect, uint8_t speed) {
        // Starts from the device's current settings and overrides only the effect, speed,
        // brightness, direction and colour. On failure the message shows the accepted, saved and
        // written flags.
        light::LightSettings settings = device.Lighting()->Light();
        settings.effect = effect;
        settings.speed = speed;
        settings.brightness = 4;
        settings.direction = 1;
        settings.colour = {0, 200, 40};
        const ChangeResult result = device.Lighting()->ChangeLight(settings);
        ASSERT_TRUE(result.Ok()) << result.accepted << result.saved << result.written;
    }

    static constexpr const char* kDevices = "keyboard,mouse,pad,headset";
    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_ = DeviceCatalogue::Shipped();
    sim::TemporaryFolder dataRoot_{"ivra-sync"};
    std::unique_ptr<DeviceService> service_;
    std::unique_ptr<SynchronisedLighting> sync_;
    std::vector<KestrelUSBDevice*> devices_;
};

TEST_F(SynchronisedLightingTest, EveryDeviceTakesTheEffectAndBreathesInStep) {
    SetEffect(Mouse(), 2, 4);  // the mouse's breathing, fastest
    // Every member must be written and streaming, and each saved record keeps the mouse's speed
    // and colour. The keyboard's breathing is effect 3; the other kinds' is effect 2.
    const SameModeOutcome outcome = sync_->Start(Mouse());
    ASSERT_EQ(outcome.status, SameModeOutcome::Status::kInStep);
    EXPECT_EQ(outcome.commonEffect, light::common::kBreathing);
    ASSERT_EQ(outcome.members.size(), 4u);
    EXPECT_EQ(outcome.members.front().device, &Keyboard()) << "keyboards first";
    for (const SameModeMember& member : outcome.members) {
        EXPECT_TRUE(member.written);
        EXPECT_TRUE(member.device->LightStreaming());
        const light::LightSettings saved = member.device->Lighting()->Light();
        EXPECT_EQ(saved.effect, member.effect);
        EXPECT_EQ(saved.effect, member.device == &Keyboard() ? 3u : 2u) << "each kind's own breathing";
        EXPECT_EQ(saved.speed, 4);
        EXPECT_EQ(saved.colour, (light::Rgb{0, 200, 40}));
    }

    // Ten seconds of the test clock: after every paint all buffers hold one colour.
    std::vector<uint32_t> seen;
    // The first step (within seven ticks) paints them all.
    for (int i = 0; i < 40; ++i) {
        // 40 passes of 5 ms bring the clock 200 ms ahead before any buffer is checked.
        clock_.Advance(5);
        sync_->PassNow();
    }
    // 2000 passes of 5 ms, each of which must paint. Every LED of every device must match LED 0 of
    // the first device.
    for (uint64_t ms = 0; ms < 10000; ms += 5) {
        clock_.Advance(5);
        const bool painted = sync_->PassNow().has_value();
        ASSERT_TRUE(painted);
        const uint32_t first = devices_.front()->Lights().Colour(0);
        for (KestrelUSBDevice* device : devices_) {
            const std::vector<uint32_t> colours = device->Lights().Colours();
            for (size_t i = 0; i < colours.size(); ++i) {
                ASSERT_EQ(colours[i], first)
                    << "at " << ms << " ms, " << device->Description().kindName << " LED " << i;
            }
        }
        // seen keeps only changes of colour, so more than 50 entries means the colour moved at
        // least 50 times.
        if (seen.empty() || seen.back() != first) seen.push_back(first);
    }
    EXPECT_GT(seen.size(), 50u) << "the breath moved on";
}

TEST_F(SynchronisedLightingTest, BlinkChangesTheStateButNoDevice) {
    SetEffect(Mouse(), 4, 2);  // the mouse's blink: the keyboard has none
    // Kept so the test can check that starting changed nothing on the keyboard.
    const uint8_t keyboardEffect = Keyboard().Lighting()->Light().effect;
    const SameModeOutcome outcome = sync_->Start(Mouse());
    EXPECT_EQ(outcome.status, SameModeOutcome::Status::kStateOnly);
    EXPECT_EQ(sync_->State().mode, light::common::kBlink);
    EXPECT_TRUE(outcome.members.empty());
    EXPECT_EQ(Keyboard().Lighting()->Light().effect, keyboardEffect);
    for (KestrelUSBDevice* device : devices_) EXPECT_FALSE(device->LightStreaming());
}

TEST_F(SynchronisedLightingTest, WithdrawnPermissionStopAndReadBackEachEndIt) {
    SetEffect(Mouse(), 3, 1);  // steady
    ASSERT_EQ(sync_->Start(Mouse()).status, SameModeOutcome::Status::kInStep);
    // Read back: that device alone leaves.
    Keyboard().ReadBackSettings();
    EXPECT_FALSE(Keyboard().LightStreaming());
    EXPECT_EQ(sync_->Members().size(), 3u);
    // It comes back (as after a reconnect).
    ASSERT_TRUE(sync_->Join(Keyboard()).has_value());
    EXPECT_EQ(sync_->Members().size(), 4u);
    // A light change of the user's own takes that device out.
    SetEffect(Mouse(), 3, 2);
    EXPECT_FALSE(Mouse().LightStreaming());
    ASSERT_TRUE(sync_->Join(Mouse()).has_value());

    EXPECT_EQ(sync_->Stop().size(), 4u);
    EXPECT_FALSE(sync_->On());
    EXPECT_TRUE(sync_->Members().empty());
    EXPECT_FALSE(sync_->Join(Keyboard()).has_value()) << "nothing to join while same mode is off";
    // Stopping leaves effect 1 as the saved record on the keyboard.
    EXPECT_EQ(Keyboard().Lighting()->Light().effect, 1) << "the record same mode saved stays";

    ASSERT_EQ(sync_->Start(Mouse()).status, SameModeOutcome::Status::kInStep);
    // Withdrawing permission empties the members at once, and a further Start is refused.
    sync_->SetAllowed(false);
    EXPECT_TRUE(sync_->Members().empty());
    EXPECT_EQ(sync_->Start(Mouse()).status, SameModeOutcome::Status::kNotAllowed);
}

TEST_F(SynchronisedLightingTest, AnEffectWithoutACommonOneChangesNothing) {
    // Effect 5 maps to no common effect, so no device starts streaming.
    SetEffect(Mouse(), 5, 1);
    EXPECT_EQ(sync_->Start(Mouse()).status, SameModeOutcome::Status::kNoCommonEffect);
    for (KestrelUSBDevice* device : devices_) EXPECT_FALSE(device->LightStreaming());
}

TEST_F(SynchronisedLightingTest, TheThreadPaintsUntilSameModeEnds) {
    // The thread waits on real time here.
    sync_.reset();
    SynchronisedLighting threaded(*service_);
    ASSERT_TRUE(threaded.StartThread());
    SetEffect(Mouse(), 2, 4);
    ASSERT_EQ(threaded.Start(Mouse()).status, SameModeOutcome::Status::kInStep);
    const uint32_t before = Keyboard().Lights().Colour(0);
    EXPECT_TRUE(testing::Eventually([&] { return Keyboard().Lights().Colour(0) != before; })) << "the thread painted";
    threaded.Stop();
    threaded.StopThread();
    EXPECT_FALSE(threaded.ThreadRunning());
}

}  // namespace
}  // namespace ivra
