// The selector entry's light frame timer: it runs only when a new frame
// exists and the page is seen, paints frames that come close together once
// per display frame, and paints what a hidden page missed when it shows.
// Time is a ManualClock driving a UiLoop; nothing waits.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/KestrelUSBDevice.h"
#include "services/DeviceScheduler.h"
#include "base/UiLoop.h"
#include "ManualClock.h"
#include "SimHidBackend.h"

namespace ivra {
namespace {

class PaintCountingDevice final : public KestrelUSBDevice {
public:
    using KestrelUSBDevice::KestrelUSBDevice;
    void PaintLightFrame() override { ++paints; }
    int paints = 0;
};

// A page that may or may not be seen.
class ShowingView final : public IDeviceView {
public:
    bool IsLightPositionShown(size_t /*position*/) override { return true; }
    void ShowLight(size_t, bool, light::Rgb, uint8_t) override {}
    void ShowFunction(DeviceFunction /*function*/, bool /*systemOwnPage*/) override {}
    void ShowPowerStatus(const PowerStatus& /*status*/) override {}
    bool IsPageShowing() override { return showing; }
    void SetOnPageShown(std::function<void()> shown) override { onShown = std::move(shown); }

    void Show() {
        showing = true;
        if (onShown) onShown();
    }

    bool showing = true;
    std::function<void()> onShown;
};

class NoHost final : public IDeviceSchedulerHost {
public:
    void OnLinkState(DeviceScheduler& /*entry_*/, bool /*linked*/) override {}
};

class LightFrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_.SetView(&view_);
        device_.CommandTransport().SimulateOpenForTest(true);
        entry_ = std::make_unique<DeviceScheduler>(device_, loop_, host_);
    }
    void TearDown() override { entry_.reset(); }
    void Advance(uint64_t ms) {
        clock_.Advance(ms);
        loop_.Pump();
    }
    bool TimerSet() const { return loop_.IsTimerSet(entry_.get(), entry_timer::kLightFrame); }

    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    sim::SimHidBackend backend_;
    PaintCountingDevice device_{DriverContext(backend_, clock_)};
    ShowingView view_;
    NoHost host_;
    std::unique_ptr<DeviceScheduler> entry_;
};

TEST_F(LightFrameTimerTest, FramesArePaintedOncePerDisplayFrameAndNothingRunsBetween) {
    EXPECT_FALSE(TimerSet());
    for (int i = 0; i < 3; ++i) entry_->OnLightFrameReady();
    EXPECT_EQ(loop_.TimerRemainingMs(entry_.get(), entry_timer::kLightFrame), entry_delay::kLightFrameRepaintMs)
        << "frames that come later do not put the repaint off";
    Advance(entry_delay::kLightFrameRepaintMs - 1);
    EXPECT_EQ(device_.paints, 0);
    Advance(1);
    EXPECT_EQ(device_.paints, 1);
    EXPECT_FALSE(TimerSet()) << "no new frame, no timer";
    Advance(10000);
    EXPECT_EQ(device_.paints, 1);

    // A frame after the repaint gets a repaint of its own.
    entry_->OnLightFrameReady();
    Advance(entry_delay::kLightFrameRepaintMs);
    EXPECT_EQ(device_.paints, 2);

    // Timers killed (the device went away) do not keep later frames from
    // being painted.
    entry_->OnLightFrameReady();
    entry_->StopTimers();
    entry_->OnLightFrameReady();
    EXPECT_TRUE(TimerSet());
}

TEST_F(LightFrameTimerTest, APageNotSeenIsPaintedWhenItShowsAgain) {
    view_.showing = false;
    entry_->OnLightFrameReady();
    EXPECT_FALSE(TimerSet());
    Advance(10000);
    EXPECT_EQ(device_.paints, 0);
    view_.Show();
    Advance(entry_delay::kLightFrameRepaintMs);
    EXPECT_EQ(device_.paints, 1);
    // Shown again with nothing new: nothing to paint.
    view_.showing = false;
    view_.Show();
    EXPECT_FALSE(TimerSet());
}

TEST_F(LightFrameTimerTest, NothingIsPaintedForAClosedDeviceOrWithoutLightControl) {
    struct Case {
        const char* what;
        bool open;
        bool lightControl;
    };
    const Case cases[] = {{"closed", false, true}, {"light control off", true, false}};
    for (const Case& c : cases) {
        device_.CommandTransport().SimulateOpenForTest(c.open);
        device_.SetLightControlFlag(c.lightControl);
        entry_->OnLightFrameReady();
        EXPECT_FALSE(TimerSet()) << c.what;
    }
}

}  // namespace
}  // namespace ivra
