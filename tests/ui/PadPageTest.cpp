// The pad's and the headset's pages: their pictures carry the light buttons,
// and the power panel shows the pad's charging state with the phone lying on
// it, and the headset's battery without the receiver's mark.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "HeadsetPageHarness.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/SelectPanelUI.h"
#include "device/PagePowerDisplay.h"
#include "dui/LanguageResources.h"

namespace ivra::panels {
namespace {

using testing::AudioPageHarness;

// For the pad and the headset in turn, each of light_0 up to the case's count must be a shown
// direct child of the picture. The next number must not exist, so the count is exact.
TEST(PadPageTest, PicturesCarryEveryLight) {
    struct Case {
        bool pad;
        const char* picture;
        int lights;
    };
    // The harness is built with c.pad: 15 lights are expected on the pad's picture and 13 on the
    // headset's.
    for (const Case& c : {Case{true, "mousepad_device_key_light", 15}, Case{false, "headset_device_key_light", 13}}) {
        AudioPageHarness harness(c.pad);
        ASSERT_TRUE(harness.Start());
        QWidget* picture = harness.Control<controls::SelectPanelUI>(c.picture);
        ASSERT_NE(picture, nullptr) << c.picture;
        for (int n = 0; n < c.lights; ++n) {
            const QByteArray name = "light_" + QByteArray::number(n);
            auto* light = harness.Control<controls::DeviceKeyButtonUI>(name.constData());
            ASSERT_NE(light, nullptr) << name.constData();
            EXPECT_EQ(light->parentWidget(), picture) << name.constData();
            EXPECT_TRUE(light->isVisible()) << name.constData();
        }
        // light_15 or light_13 must be absent, so a light added to the skin fails here.
        EXPECT_EQ(harness.Control(("light_" + QByteArray::number(c.lights)).constData()), nullptr);
    }
}

// The phone and the charge state follow each record read; a charge state
// the panel does not know leaves the picture as it was.
TEST(PadPageTest, PhoneAndChargingFollowThePowerRecord) {
    // English texts are loaded first, so the tooltip checks below compare against real texts
    // rather than bare keys.
    ASSERT_TRUE(dui::LanguageResources::Instance().LoadLanguage(QStringLiteral(IVRA_SOURCE_DIR "/skin/lan_en.xml")));
    AudioPageHarness harness(true);
    ASSERT_TRUE(harness.Start());
    EXPECT_TRUE(harness.Control("device_power_Layout")->isVisible()) << "the pad's panel is shown";
    auto* phone = harness.Control<QLabel>("device_phone_type");
    auto* status = harness.Control<QLabel>("device_power_status");
    EXPECT_TRUE(phone->isVisible());
    EXPECT_FALSE(harness.Control("device_wuxian_logo")->isVisible());
    const PowerCapabilities power = harness.Device().Capabilities().power;
    struct Case {
        std::array<uint8_t, 6> record;
        const char* phoneKey;
        const char* charge;
    };
    // The order of the rows matters: the charge-state-5 row expects power.png only because the row
    // before left it there. Byte 0 is the percent shown. Byte 1 picks the charge picture (1
    // powering, 0 powered, 2 power), and the last byte picks the phone, with 0 and 9 both showing
    // none.
    const Case cases[] = {
        {{80, 1, 0, 0, 0, 2}, "Phone_type_samsung", "power/powering.png"},
        {{80, 0, 0, 0, 0, 1}, "Phone_type_iphone", "power/powered.png"},
        {{90, 2, 0, 0, 0, 3}, "Phone_type_other", "power/power.png"},
        {{90, 5, 0, 0, 0, 0}, "Phone_type_no_device", "power/power.png"},
        {{90, 1, 0, 0, 0, 9}, "Phone_type_no_device", "power/powering.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phoneKey);
        // Each record is decoded with false as its second argument and shown with the pad's own
        // power capabilities.
        ui::ShowPowerOnPage(harness.Page(), DecodePowerRecord(c.record, false), power);
        const QString key = QString::fromLatin1(c.phoneKey);
        EXPECT_EQ(ui::PowerPictureOf(phone), QStringLiteral("power/") + key + QStringLiteral(".png"));
        // The tooltip is the loaded text for the same key the phone picture is named by.
        EXPECT_EQ(phone->toolTip(), dui::LanguageResources::Instance().Text(key));
        EXPECT_NE(phone->toolTip(), key) << "the tooltip is a language text";
        EXPECT_EQ(ui::PowerPictureOf(status), QString::fromLatin1(c.charge));
        // Byte 0 appears as a percent, so 80 shows as "80%".
        EXPECT_EQ(harness.Control<QLabel>("device_power_value")->text(), QString::number(c.record[0]) + "%");
    }
}

// The headset's page hides the phone picture and the receiver mark, even for a record whose last
// byte names a phone on the pad.
TEST(PadPageTest, HeadsetShowsItsBatteryWithoutPhoneOrReceiverMark) {
    AudioPageHarness harness(false);
    ASSERT_TRUE(harness.Start());
    const PowerCapabilities power = harness.Device().Capabilities().power;
    ui::ShowPowerOnPage(harness.Page(), DecodePowerRecord({35, 1, 0, 0, 0, 2}, false), power);
    EXPECT_TRUE(harness.Control("device_power_Layout")->isVisible());
    EXPECT_FALSE(harness.Control("device_phone_type")->isVisible());
    EXPECT_FALSE(harness.Control("device_wuxian_logo")->isVisible());
    // The gauge shows the charge used up: 100 − 35 = 65.
    EXPECT_EQ(harness.Control<QProgressBar>("device_Power_progress")->value(), 65);
    EXPECT_EQ(ui::PowerPictureOf(harness.Control("device_power_status")), QStringLiteral("power/powering.png"));
}

}  // namespace
}  // namespace ivra::panels
