// The power timer of a charger kind (the mouse pad, whose page row is not
// battery-powered): the record is read at the connection and then at the
// timer's period while the pad's page is seen, and not while it is hidden.
// Time is a ManualClock driving a UiLoop.
#include <gtest/gtest.h>

#include <optional>

#include "base/UiLoop.h"
#include "drivers/pad/KestrelMousePadDevice.h"
#include "services/DeviceScheduler.h"
#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimMousePad.h"

namespace ivra {
namespace {

class PowerPage final : public IDeviceView {
public:
    bool IsLightPositionShown(size_t /*position*/) override { return false; }
    void ShowLight(size_t, bool, light::Rgb, uint8_t) override {}
    void ShowFunction(DeviceFunction /*function*/, bool /*systemOwnPage*/) override {}
    void ShowPowerStatus(const PowerStatus& status) override { shown = status; }
    bool IsPageShowing() override { return showing; }

    bool showing = true;
    std::optional<PowerStatus> shown;
};

class NoHost final : public IDeviceSchedulerHost {
public:
    void OnLinkState(DeviceScheduler& /*entry*/, bool /*linked*/) override {}
};

TEST(PadPowerTimerTest, ThePadsPowerIsReadAtThePeriodWhileItsPageIsSeen) {
    sim::ManualClock clock;
    UiLoop loop{clock};
    sim::SimHidBackend backend;
    backend.SetInstantTimeouts(true);
    auto pad = std::make_shared<sim::SimMousePad>();
    ASSERT_NE(backend.Plug(pad), sim::kNoSimDevice);
    KestrelMousePadDevice device{DriverContext(backend, clock)};
    PowerPage page;
    device.SetView(&page);
    // No light thread in this test: only the timers run.
    device.SetLightControlFlag(false);
    ASSERT_TRUE(
        device.CommandTransport().Open(backend.CollectionPath(sim::kPadCommandInterface, sim::kPadCommandCollection),
                                       TransportParamsForKind(kind::kMousePad)));
    NoHost host;
    DeviceScheduler entry(device, loop, host);
    const auto advance = [&](uint64_t ms) {
        clock.Advance(ms);
        loop.Pump();
    };

    pad->SetPower(30, 1, 1);
    entry.OnConnectTimer();
    ASSERT_TRUE(page.shown.has_value());
    EXPECT_EQ(page.shown->phone, PhoneOnPad::kIphone);
    EXPECT_TRUE(loop.IsTimerSet(&entry, entry_timer::kPowerStatus));

    struct Step {
        bool showing;
        uint8_t battery, phone;
        int shownBattery;
        PhoneOnPad shownPhone;
    };
    const Step steps[] = {
        {true, 80, 2, 80, PhoneOnPad::kSamsung},
        {false, 90, 3, 80, PhoneOnPad::kSamsung},  // hidden: not read
        {true, 90, 3, 90, PhoneOnPad::kOther},
        {true, 0, 0, 0, PhoneOnPad::kNone},
    };
    for (const Step& step : steps) {
        page.showing = step.showing;
        pad->SetPower(step.battery, 1, step.phone);
        advance(entry_delay::kPowerStatusMs);
        EXPECT_EQ(page.shown->batteryPercent, step.shownBattery);
        EXPECT_EQ(page.shown->phone, step.shownPhone);
        EXPECT_TRUE(loop.IsTimerSet(&entry, entry_timer::kPowerStatus));
    }
    entry.StopTimers();
    device.Shutdown();
}

}  // namespace
}  // namespace ivra
