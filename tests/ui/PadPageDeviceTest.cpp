// The pad page in the program's window with the simulated pad: the phone on
// its charging surface and the charge state show on the power panel, and
// change when the pad's power record changes (as its script changes it)
// and the program reads it again.
#include <gtest/gtest.h>

#include <QLabel>

#include "HeadsetPageDeviceFixture.h"
#include "SimMousePad.h"
#include "device/PagePowerDisplay.h"

namespace ivra::testing {
namespace {

class PadPageDeviceTest : public SimulatedPageFixture {
protected:
    bool Shows(const char* phone, const char* charge) {
        return ui::PowerPictureOf(Control("device_phone_type")) == QString::fromLatin1(phone) &&
               ui::PowerPictureOf(Control("device_power_status")) == QString::fromLatin1(charge);
    }
    std::shared_ptr<sim::SimMousePad> pad_ = std::make_shared<sim::SimMousePad>();
};

TEST_F(PadPageDeviceTest, PhoneAndChargingShowAndChange) {
    pad_->SetPower(35, 1, 1);
    ASSERT_NO_FATAL_FAILURE(Start("pad", pad_));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Shows("power/Phone_type_iphone.png", "power/powering.png"); }, 5000));
    EXPECT_TRUE(Control("device_power_Layout")->isVisible());
    EXPECT_TRUE(Control("device_phone_type")->isVisible());

    // A Samsung phone, full: the pad asks for a read-back, which reads the
    // power record again.
    pad_->SetPower(100, 2, 2);
    ASSERT_TRUE(pad_->ChangeSettingsOnDevice({0x00, 0x01, 0x04, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x00}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Shows("power/Phone_type_samsung.png", "power/power.png"); }, 5000));

    // The phone taken away.
    pad_->SetPower(0, 0, 0);
    ASSERT_TRUE(pad_->ChangeSettingsOnDevice({0x00, 0x01, 0x04, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x00}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Shows("power/Phone_type_no_device.png", "power/powered.png"); }, 5000));
}

}  // namespace
}  // namespace ivra::testing
