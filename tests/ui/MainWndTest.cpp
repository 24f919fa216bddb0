/*
 * Tests the main window and its helpers against a simulated HID backend. It checks how clicked and
 * selected control names map to a route and a number, and how the device strip and the no-device
 * notice follow a simulated keyboard being plugged and unplugged. It also checks what closing the
 * window does when there is no tray, and how light-control, suspend/resume and progress messages
 * change the window. The last tests cover how the single-instance lock picks a primary, is raised
 * by a second start, gets past a leftover socket file and refuses a folder that others may use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "QtPrinters.h"
#include "dui/LanguageResources.h"
#include "shell/MainWnd.h"
#include "shell/NotificationRoutes.h"
#include "shell/SingleInstance.h"
#include "shell/WindowMessages.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"

namespace ivra::shell {
namespace {

// Each case pairs a control name with the route and number it must produce. An exact name such as
// "key_butt_prosave" wins over the "key_" prefix that would give key 0, letter case is ignored,
// and unknown or empty names give kNone.
TEST(NotificationRoutesTest, ExactNamesWinOverPrefixesAndCaseIsIgnored) {
    struct Case {
        const char* name;
        Route route;
        int number;
    };
    const Case clicks[] = {
        {"closebtn", Route::kCloseMainWindow, 0},
        {"NoDevice_OK_Btn", Route::kCloseMainWindow, 0},
        {"key_12", Route::kKeyButton, 12},
        {"Key_0", Route::kKeyButton, 0},
        {"key_butt_prosave", Route::kKeySetPanel, 0},  // not key number 0
        {"KEY_BUTT_KEYSAVE", Route::kKeySetPanel, 0},
        {"color_option_3", Route::kLightColourOption, 3},
        {"audiocolor_option_7", Route::kAudioColourOption, 7},
        {"windowdeviceset_2", Route::kWindowsDeviceSettings, 2},
        {"device_add_btn", Route::kProfilePanel, 0},
        {"macro_btn_deleteall", Route::kMacroPanel, 0},
        {"Close_bkColor_btn", Route::kLightPanel, 0},
        {"device_select_next", Route::kSelectNextEntry, 0},
        {"keyboard", Route::kNone, 0},
        {"", Route::kNone, 0},
    };
    for (const Case& c : clicks) {
        const RouteTarget target = RouteClick(c.name);
        // The message names the route actually taken, so a wrong match shows where the name went.
        EXPECT_EQ(target.route, c.route) << c.name << " went to " << RouteName(target.route);
        EXPECT_EQ(target.number, c.number) << c.name;
    }
    // Selection changes are routed by their own rules: "closebtn", a click name, gives kNone here,
    // and tab names carry numbers such as "deng_Op_tab" to 1 and "Virtual7.1_Op_tab" to 8.
    const Case selects[] = {
        {"device_select", Route::kDeviceSelect, 0},
        {"deng_Op_tab", Route::kFunctionTab, 1},
        {"Virtual7.1_Op_tab", Route::kFunctionTab, 8},
        {"DPI_enable_check_3", Route::kMouseSettings, 3},
        {"polling_rate_option_1", Route::kMouseSettings, 1},
        {"key_ComBox_check_4", Route::kKeySetPanel, 4},
        {"closebtn", Route::kNone, 0},
    };
    for (const Case& c : selects) {
        const RouteTarget target = RouteSelectChanged(c.name);
        EXPECT_EQ(target.route, c.route) << c.name;
        EXPECT_EQ(target.number, c.number) << c.name;
    }
}

class MainWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before Create, so the window starts with the backend already in this mode.
        backend.SetInstantTimeouts(true);
        QString error;
        ASSERT_TRUE(window.Create(IVRA_UI_TEST_DATA_DIR, QStringLiteral("main.ui"), &error)) << error.toStdString();
    }
    // Looks a control up by the name it has in the UI file that Create loaded.
    QWidget* Control(const char* name) { return window.GetPaintManager().FindControl(QString::fromLatin1(name)); }

    sim::SimHidBackend backend;
    // Members are built in declaration order, so the backend exists before the window's
    // constructor receives it and is destroyed after the window.
    MainWnd window{backend, DeviceCatalogue::Shipped()};
};

// With nothing plugged in, the no-device notice and its link show. Plugging in must show a strip
// entry, and unplugging must hide it again, each within 5000 ms.
TEST_F(MainWndTest, ShowsTheSimulatedKeyboardArriving) {
    QTRY_VERIFY(window.isVisible());
    ASSERT_NE(window.Strip(), nullptr);
    QTRY_VERIFY(window.Strip()->NoDeviceNoticeShown());
    QTRY_VERIFY(Control("No_device_Link")->isVisible());

    auto keyboard = std::make_shared<sim::SimKeyboard>();
    // kNoSimDevice is what Plug returns when the device was not added.
    ASSERT_NE(backend.Plug(keyboard), sim::kNoSimDevice);
    QTRY_VERIFY_WITH_TIMEOUT(window.Strip()->AnyShown(), 5000);
    QTRY_VERIFY(!Control("No_device_Link")->isVisible());

    // The device is unplugged by the id the backend gave it, looked up from the keyboard object.
    backend.Unplug(backend.IdOf(*keyboard));
    QTRY_VERIFY_WITH_TIMEOUT(!window.Strip()->AnyShown(), 5000);
    QTRY_VERIFY(Control("No_device_Link")->isVisible());
}

// Without a tray (as here) a hidden or minimised window could not be brought
// back, and nothing in it quits: the close button and the window manager's
// close end the program as the tray's Exit does (the devices are closed).
TEST_F(MainWndTest, WithoutATrayClosingTheWindowEndsTheProgram) {
    // Runs once with the close button and once with close(). Each pass builds its own backend and
    // window, so the fixture's window is left as it was.
    for (const bool button : {true, false}) {
        sim::SimHidBackend ownBackend;
        ownBackend.SetInstantTimeouts(true);
        MainWnd own(ownBackend, DeviceCatalogue::Shipped());
        QString error;
        ASSERT_TRUE(own.Create(IVRA_UI_TEST_DATA_DIR, QStringLiteral("main.ui"), &error)) << error.toStdString();
        QTRY_VERIFY(own.isVisible() && own.Strip() != nullptr);
        if (button) {
            QTest::mouseClick(
                qobject_cast<QAbstractButton*>(own.GetPaintManager().FindControl(QStringLiteral("closebtn"))),
                Qt::LeftButton);
        } else {
            own.close();
        }
        // After either kind of close the window is neither shown nor minimised and its strip is
        // gone.
        EXPECT_FALSE(own.isVisible()) << (button ? "close button" : "window manager");
        EXPECT_FALSE(own.isMinimized()) << (button ? "close button" : "window manager");
        EXPECT_EQ(own.Strip(), nullptr) << (button ? "close button" : "window manager");
    }
}

TEST_F(MainWndTest, LightControlFollowsTheToggleAndOtherPrograms) {
    QTRY_VERIFY(window.isVisible());
    // Counts LightControlChanged emissions. SetLightControl(false) and the first set message each
    // emit one, while the repeat and the ignored message emit none, which gives the two checked
    // below.
    QSignalSpy changes(&window, &MainWnd::LightControlChanged);
    auto* label = qobject_cast<QLabel*>(Control("control_light_status"));
    ASSERT_NE(label, nullptr);
    window.SetLightControl(false);
    // The label's text comes from the language files.
    EXPECT_EQ(label->property("textKey").toString(), QStringLiteral("no_control_light_text"));
    EXPECT_EQ(label->text(), dui::LanguageResources::Instance().Text(QStringLiteral("no_control_light_text")));
    EXPECT_TRUE(window.SendMessage(message::kLightControlSet, 1, 1));
    EXPECT_TRUE(window.LightControl());
    EXPECT_EQ(label->property("textKey").toString(), QStringLiteral("control_light_text"));
    EXPECT_TRUE(window.SendMessage(message::kLightControlSet, 1, 7));  // re-applies, changes nothing
    EXPECT_TRUE(window.LightControl());
    EXPECT_TRUE(window.SendMessage(message::kLightControlSet, 0, 0));  // wParam other than 1: ignored
    EXPECT_TRUE(window.LightControl());
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes[0][0].toBool());
    EXPECT_TRUE(changes[1][0].toBool());

    // ProcessingEnabled is static, so suspend changes state for the whole class; resume follows so
    // that no later test starts suspended.
    window.SendMessage(message::kSuspend, 0, 0);
    EXPECT_FALSE(MainWnd::ProcessingEnabled());
    window.SendMessage(message::kResume, 0, 0);
    EXPECT_TRUE(MainWnd::ProcessingEnabled());

    // The progress control stays hidden until a kShowProgress message arrives.
    EXPECT_FALSE(Control("setting_progress")->isVisible());
    window.SendMessage(message::kShowProgress, 0, 0);
    EXPECT_TRUE(Control("setting_progress")->isVisible());
}

// The second instance lives only in the inner scope. Its start must make the first emit
// RaiseRequested within 5000 ms.
TEST(SingleInstanceTest, ASecondStartRaisesTheFirst) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SingleInstance first(QStringLiteral("test-instance"), folder.path());
    ASSERT_EQ(first.Acquire(), SingleInstance::Role::kPrimary);
    QSignalSpy raised(&first, &SingleInstance::RaiseRequested);
    {
        SingleInstance second(QStringLiteral("test-instance"), folder.path());
        EXPECT_EQ(second.Acquire(), SingleInstance::Role::kSecondary);
    }
    EXPECT_TRUE(raised.wait(5000));

    // A socket left behind by a crashed run does not stop the next start.
    SingleInstance other(QStringLiteral("other-instance"), folder.path());
    // An empty file is created at the other instance's socket path before Acquire, which must
    // still return kPrimary.
    QFile stale(other.SocketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(other.Acquire(), SingleInstance::Role::kPrimary);
}

// IsPrivateFolder holds only for the 0700 directory. Group or other permission bits, a symlink
// even to a private folder, a plain file and a missing path all give false.
TEST(SingleInstanceTest, TheLockLivesOnlyInAFolderNoOtherUserMayUse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is made with mkdir and then given its exact mode by chmod, since mkdir's mode is
    // reduced by the umask.
    const auto folder = [&](const char* name, mode_t mode) {
        const QString path = dir.filePath(name);
        ::mkdir(QFile::encodeName(path).constData(), 0700);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    const QString own = folder("own", 0700);
    const QString open = folder("open", 0777);
    const QString group = folder("group", 0750);
    const QString link = dir.filePath("link");
    ASSERT_EQ(::symlink(QFile::encodeName(own).constData(), QFile::encodeName(link).constData()), 0);
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const struct {
        QString path;
        bool isPrivate;
    } cases[] = {{own, true},
                 {open, false},
                 {group, false},
                 {link, false},
                 {file.fileName(), false},
                 {dir.filePath("missing"), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(SingleInstance::IsPrivateFolder(c.path), c.isPrivate) << c.path.toStdString();
    }
    // Another user's folder (only root can make one here).
    const QString foreign = folder("foreign", 0700);
    // Changing the owner to 65534 works only with enough privilege, so this check runs only when
    // the chown succeeds.
    if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0) {
        EXPECT_FALSE(SingleInstance::IsPrivateFolder(foreign));
    }

    // Acquiring in an open folder fails with kFailed, gives an error that mentions others, and
    // leaves no lock file behind.
    SingleInstance refused(QStringLiteral("test-instance"), open);
    EXPECT_EQ(refused.Acquire(), SingleInstance::Role::kFailed);
    EXPECT_TRUE(refused.ErrorString().contains("others may use")) << refused.ErrorString().toStdString();
    EXPECT_FALSE(QFile::exists(QDir(open).filePath("test-instance.lock")));
}

}  // namespace
}  // namespace ivra::shell
