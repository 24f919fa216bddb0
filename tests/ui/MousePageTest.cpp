// The mouse page driven as the user does, by control name with real input
// events, against a mouse of fake parts: the DPI stages, the report rate and
// pointer settings, the recoil editor, the battery panel, the desktop's own
// settings and the mouse picture.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "MousePageHarness.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/SelectPanelUI.h"
#include "device/PagePowerDisplay.h"
#include "device/QtDeviceView.h"
#include "dui/LanguageResources.h"
#include "panels/recoil/RecoilPanel.h"
#include "shell/DesktopSettings.h"

namespace ivra::panels {
namespace {

using testing::FakeDpiPart;
using testing::FakeRecoilPart;
using testing::FakeSettingsPart;
using testing::MousePageHarness;

// Brings a page of the function switch forward (the profile column's tabs
// do it in the window): 2 the DPI stages, 3 the pointer settings.
void ShowFunctionPage(MousePageHarness& harness, int index) {
    auto* functions = harness.Control<QStackedWidget>("device_function_switch");
    ASSERT_NE(functions, nullptr);
    functions->setCurrentIndex(index);
}

// Types `text` into an edit and moves the focus away, as the user does.
void TypeAndLeave(MousePageHarness& harness, const char* name, const QString& text) {
    auto* edit = harness.Control<QLineEdit>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); })) << name;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    edit->clearFocus();
}

// A typed DPI is stored by the edit rule and shown as what was stored; a
// released slider stores its level; the stage checks keep one stage on.
TEST(MousePageTest, DpiStagesFollowTheEditsSlidersAndChecks) {
    MousePageHarness harness;
    ASSERT_TRUE(harness.Start());
    ShowFunctionPage(harness, 2);
    FakeDpiPart& dpi = harness.Mouse().dpi;
    EXPECT_EQ(harness.Control<QLineEdit>("DPI_edit_1")->text(), QStringLiteral("800"));
    EXPECT_EQ(harness.Control<QSlider>("DPI_slider_1")->maximum(), 520);

    // 130 and 30 both store level 2 (raised to the lowest 100 DPI, divided by the step).
    for (const char* typed : {"130", "30"}) {
        TypeAndLeave(harness, "DPI_edit_1", QString::fromLatin1(typed));
        EXPECT_EQ(dpi.view.stages[1].levelX, 2) << typed;
        EXPECT_EQ(harness.Control<QLineEdit>("DPI_edit_1")->text(), QStringLiteral("100")) << typed;
    }

    auto* slider = harness.Control<QSlider>("DPI_slider_3");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(dpi.view.stages[3].levelX, 520);
    EXPECT_EQ(harness.Control<QLineEdit>("DPI_edit_3")->text(), QStringLiteral("26000"));

    // Four stages off: the fifth check cannot be turned off; one back on
    // makes every check usable again.
    for (const char* check : {"DPI_enable_check_0", "DPI_enable_check_1", "DPI_enable_check_2", "DPI_enable_check_3"}) {
        harness.Click(check);
    }
    auto* last = harness.Control<QAbstractButton>("DPI_enable_check_4");
    EXPECT_TRUE(last->isChecked());
    EXPECT_FALSE(last->isEnabled());
    EXPECT_FALSE(harness.Control("DPI_slider_0")->isEnabled()) << "an off stage's slider is greyed";
    harness.Click("DPI_enable_check_2");
    EXPECT_EQ(dpi.view.stages[2].enabled, 1);
    for (int s = 0; s < kShownDpiStages; ++s) {
        EXPECT_TRUE(harness.Control(("DPI_enable_check_" + std::to_string(s)).c_str())->isEnabled()) << s;
    }
    EXPECT_TRUE(harness.told.isEmpty());
}

// The report rate goes to the mouse by its index; a stored index past the
// options shows the first option; the page-scroll switch stores the lines
// with it and the lines slider turns it off; a write the mouse refuses is
// told and the page shows what is stored.
TEST(MousePageTest, ReportRateAndPointerSettings) {
    MousePageHarness harness;
    ASSERT_TRUE(harness.Start());
    ShowFunctionPage(harness, 2);
    FakeSettingsPart& settings = harness.Mouse().settings;
    EXPECT_TRUE(harness.Control<QAbstractButton>("polling_rate_option_3")->isChecked());
    EXPECT_EQ(harness.Control<QAbstractButton>("polling_rate_option_4")->text(), QStringLiteral("2000 Hz"));

    harness.Click("polling_rate_option_4");
    EXPECT_EQ(settings.values[mouse_setting::kRate], 4);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "polling_rate_option_" + std::to_string(i);
        EXPECT_EQ(harness.Control<QAbstractButton>(name.c_str())->isChecked(), i == 4) << name;
    }
    settings.values[mouse_setting::kRate] = 7;
    harness.Panels().ShowSettings();
    EXPECT_TRUE(harness.Control<QAbstractButton>("polling_rate_option_0")->isChecked());

    ShowFunctionPage(harness, 3);
    auto* lines = harness.Control<QSlider>("scroll_speed_slider");
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_Right);
    settings.changes.clear();
    harness.Click("scrolls_page_check");
    const std::vector<std::pair<std::string, int>> pageOn = {{mouse_setting::kScrollPage, 1},
                                                             {mouse_setting::kScrollLines, 4}};
    EXPECT_EQ(settings.changes, pageOn);
    QTest::keyClick(lines, Qt::Key_Right);
    EXPECT_FALSE(harness.Control<QAbstractButton>("scrolls_page_check")->isChecked());
    EXPECT_EQ(settings.values[mouse_setting::kScrollPage], 0);
    EXPECT_EQ(settings.values[mouse_setting::kScrollLines], 5);

    auto* speed = harness.Control<QSlider>("pointer_speed_slider");
    EXPECT_EQ(speed->maximum(), 20);
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_End);
    EXPECT_EQ(settings.values[mouse_setting::kPointerSpeed], 20);

    settings.refuseWrites = true;
    harness.Click("pointer_precision_check");
    EXPECT_EQ(harness.told, QStringList{QStringLiteral("setting_not_written_text")});
    EXPECT_FALSE(harness.Control<QAbstractButton>("pointer_precision_check")->isChecked());
}

// The recoil editor: gun and bullet choices, a bullet stored when an edit
// loses the focus, previous/next kept inside the 30 bullets, send, and an
// import the mouse's files refuse is told with its reason.
TEST(MousePageTest, RecoilEditorStoresBulletsAndSends) {
    MousePageHarness harness;
    QStringList filters;
    harness.Services().openFile = [&filters](const QString& filter) {
        filters << filter;
        return QStringLiteral("/tmp/some.shoot");
    };
    ASSERT_TRUE(harness.Start());
    harness.Click("mouse_device_seting_option_1");
    EXPECT_EQ(harness.Control<QStackedWidget>("mouse_device_seting_layout")->currentIndex(), 1);
    RecoilPanel* panel = harness.Panels().Recoil();
    ASSERT_NE(panel, nullptr);
    FakeRecoilPart& recoil = harness.Mouse().recoil;

    harness.Click("shoot_gun_op_2");
    harness.Click("bullet_op_5");
    EXPECT_EQ(harness.Control<QStackedWidget>("shoot_image_display_switch")->currentIndex(), 2);
    EXPECT_EQ(harness.Control<QLabel>("bullet_select_index")->text(), QStringLiteral("6"));
    harness.Click("bullet_x_check");
    EXPECT_EQ(harness.Control<QAbstractButton>("bullet_x_check")->text(),
              dui::LanguageResources::Instance().Text(QStringLiteral("mouse_move_to_left_text")));
    TypeAndLeave(harness, "bullet_x_eidt", QStringLiteral("3"));
    TypeAndLeave(harness, "bullet_y_eidt", QStringLiteral("7"));
    TypeAndLeave(harness, "bullet_delay_eidt", QStringLiteral("90"));
    const RecoilBullet stored = recoil.bullets[std::pair{2, 5}];
    EXPECT_EQ(stored, (RecoilBullet{true, 3, false, 7, 90}));
    // The edits take digits only; a distance past what the mouse carries
    // is stored as the highest.
    TypeAndLeave(harness, "bullet_x_eidt", QStringLiteral("-9x999"));
    EXPECT_EQ((recoil.bullets[{2, 5}].x), 255);
    EXPECT_EQ(harness.Control<QLineEdit>("bullet_x_eidt")->text(), QStringLiteral("255"));

    // Another bullet shows its own values; previous and next stay inside.
    harness.Click("bullet_op_0");
    EXPECT_EQ(harness.Control<QLineEdit>("bullet_x_eidt")->text(), QStringLiteral("0"));
    harness.Click("bullet_selected_prev");
    EXPECT_EQ(panel->CurrentBullet(), 0);
    panel->SelectBullet(30);
    EXPECT_EQ(panel->CurrentBullet(), 29);
    harness.Click("bullet_selected_next");
    EXPECT_EQ(harness.Control<QLabel>("bullet_select_index")->text(), QStringLiteral("30"));
    panel->SelectGun(7);
    EXPECT_EQ(panel->CurrentGun(), 3);

    harness.Click("shootdate_save_btn");
    EXPECT_EQ(recoil.sends, 1);
    EXPECT_TRUE(harness.told.isEmpty());
    recoil.sendResult.outcome = PartOutcome::kFailed;
    harness.Click("shootdate_save_btn");
    recoil.importOutcome = RecoilFileOutcome::kNotARecoilFile;
    harness.Click("shootdate_import_btn");
    EXPECT_EQ(harness.told,
              (QStringList{QStringLiteral("recoil_send_failed_text"), QStringLiteral("recoil_not_recoil_file_text")}));
    EXPECT_EQ(filters, QStringList{QStringLiteral("Shoot Files(*.shoot)")});
    ASSERT_EQ(recoil.imported.size(), 1u);
    EXPECT_EQ(recoil.imported[0].first, 3);
}

// The battery panel of the page for the charge states: the gauge shows the
// charge used up, a mouse charging through the receiver shows the receiver
// picture and mark instead of the gauge, and a state the panel does not
// know changes nothing. A pad shows the phone lying on it.
TEST(MousePageTest, ThePowerPanelShowsTheChargeStates) {
    MousePageHarness harness;
    ASSERT_TRUE(harness.Start());
    QWidget* page = harness.Page();
    auto* gauge = harness.Control<QProgressBar>("device_Power_progress");
    auto* status = harness.Control<QLabel>("device_power_status");
    auto* mark = harness.Control<QLabel>("device_wuxian_logo");
    ASSERT_TRUE(gauge && status && mark);
    EXPECT_TRUE(harness.Control("device_power_Layout")->isVisible());
    const PowerCapabilities mouse = harness.Mouse().Capabilities().power;

    struct Case {
        std::array<uint8_t, 6> record;
        bool receiver;
        bool gaugeShown;
        const char* picture;
        bool markShown;
    };
    const Case cases[] = {
        {{80, 1, 0, 0, 0, 2}, true, false, "power/wuxian_powering.png", true},
        {{80, 1, 0, 0, 0, 2}, false, true, "power/powering.png", false},
        {{55, 0, 0, 0, 0, 0}, false, true, "power/powered.png", false},
        {{100, 2, 0, 0, 0, 0}, true, true, "power/power.png", true},
    };
    for (const Case& c : cases) {
        ui::ShowPowerOnPage(page, DecodePowerRecord(c.record, c.receiver), mouse);
        EXPECT_EQ(gauge->value(), 100 - c.record[0]) << c.picture;
        EXPECT_EQ(harness.Control<QLabel>("device_power_value")->text(), QString::number(c.record[0]) + "%");
        EXPECT_EQ(gauge->isVisible(), c.gaugeShown) << c.picture;
        EXPECT_EQ(ui::PowerPictureOf(status), QString::fromLatin1(c.picture));
        EXPECT_FALSE(status->pixmap().isNull()) << c.picture;
        EXPECT_EQ(mark->isVisible(), c.markShown) << c.picture;
    }
    // Charge state 5: the picture and the gauge stay as they were.
    ui::ShowPowerOnPage(page, DecodePowerRecord({30, 5, 0, 0, 0, 0}, false), mouse);
    EXPECT_EQ(ui::PowerPictureOf(status), QStringLiteral("power/power.png"));
    EXPECT_TRUE(gauge->isVisible());

    PowerCapabilities pad;
    pad.phoneType = true;
    ui::PreparePowerPanel(page, pad);
    ui::ShowPowerOnPage(page, DecodePowerRecord({80, 1, 0, 0, 0, 2}, false), pad);
    EXPECT_EQ(gauge->value(), 20);
    EXPECT_EQ(ui::PowerPictureOf(status), QStringLiteral("power/powering.png"));
    EXPECT_EQ(ui::PowerPictureOf(harness.Control("device_phone_type")), QStringLiteral("power/Phone_type_samsung.png"));

    ui::PreparePowerPanel(page, PowerCapabilities{});
    EXPECT_FALSE(harness.Control("device_power_Layout")->isVisible()) << "no battery: no panel";
}

// The picture is a drawn mouse, not an empty box: the body, its seams and
// the wheel give many colours, and the body differs from the corners.
TEST(MousePageTest, TheMousePictureIsDrawn) {
    MousePageHarness harness;
    ASSERT_TRUE(harness.Start());
    auto* picture = harness.Control<controls::SelectPanelUI>("mouse_device_key_light");
    ASSERT_NE(picture, nullptr);
    const QImage image = picture->grab().toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 40);
    const QRgb palm = image.pixel(image.width() / 2, image.height() * 3 / 4);
    EXPECT_NE(palm, image.pixel(1, 1));
    EXPECT_NE(palm, qRgb(255, 255, 255));

    // The page's view binds this picture's buttons and lights, and the
    // preview picture shows what each light shows.
    ui::QtDeviceView view(harness.Page());
    for (size_t n = 0; n < 7; ++n) EXPECT_NE(view.KeyControl(n), ui::kNoControl) << "key " << n;
    view.ShowLight(3, true, light::Rgb{10, 200, 30}, 200);
    auto* lit = harness.Control<controls::DeviceKeyButtonUI>("light_3");
    auto* preview = harness.Control<controls::DeviceKeyButtonUI>("light_0_3");
    ASSERT_TRUE(lit && preview);
    EXPECT_EQ(lit->LightColour(), QColor(10, 200, 30));
    EXPECT_EQ(preview->LightColour(), QColor(10, 200, 30));
    EXPECT_EQ(preview->LightLevel(), 200);
}

// The desktop's own settings: the running desktop's program first, another
// desktop's where only that one is installed, none without any on PATH.
TEST(DesktopSettingsTest, TheRunningDesktopsProgramFoundOnPathIsStarted) {
    QTemporaryDir bin;
    const auto install = [&bin](const char* program) {
        QFile file(bin.filePath(QString::fromLatin1(program)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    install("gnome-control-center");
    install("xfce4-mouse-settings");
    install("kcmshell5");
    const QByteArray oldPath = qgetenv("PATH");
    const QByteArray oldDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", bin.path().toUtf8());

    struct Case {
        const char* desktop;
        shell::DesktopSettingsPage page;
        const char* program;  // "" when none starts
        QStringList arguments;
    };
    const Case cases[] = {
        {"ubuntu:GNOME", shell::DesktopSettingsPage::kMouse, "gnome-control-center", {"mouse"}},
        {"XFCE", shell::DesktopSettingsPage::kMouse, "xfce4-mouse-settings", {}},
        {"KDE", shell::DesktopSettingsPage::kKeyboard, "kcmshell5", {"kcm_keyboard"}},
        {"XFCE", shell::DesktopSettingsPage::kKeyboard, "gnome-control-center", {"keyboard"}},
    };
    for (const Case& c : cases) {
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        QString started;
        QStringList arguments;
        EXPECT_TRUE(shell::OpenDesktopSettings(c.page, [&](const QString& program, const QStringList& args) {
            started = program;
            arguments = args;
            return true;
        })) << c.desktop;
        EXPECT_EQ(started, bin.filePath(QString::fromLatin1(c.program))) << c.desktop;
        EXPECT_EQ(arguments, c.arguments) << c.desktop;
    }
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    EXPECT_FALSE(shell::OpenDesktopSettings(shell::DesktopSettingsPage::kMouse,
                                            [](const QString&, const QStringList&) { return true; }));
    qputenv("PATH", oldPath);
    qputenv("XDG_CURRENT_DESKTOP", oldDesktop);
}

}  // namespace
}  // namespace ivra::panels
