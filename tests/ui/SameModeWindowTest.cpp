// Same mode in the program's window with a simulated keyboard and mouse:
// the lighting panel's button turns it on from its device and off again,
// the selector entries mark the devices in step, and unplugging one of the
// two ends it on the other.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "SimHidBackend.h"
#include "SimulateOption.h"
#include "controls/DeviceOptionUI.h"
#include "controls/RegisterControls.h"
#include "discovery/DeviceCatalogue.h"
#include "dui/PaintManager.h"
#include "panels/PageContext.h"
#include "services/DeviceScheduler.h"
#include "services/SelectorStrip.h"
#include "shell/MainWnd.h"
#include "shell/SharedLighting.h"

namespace ivra::shell {
namespace {

// Builds the real main window from the skin over a simulated HID backend, with a simulated
// keyboard and mouse plugged in and both shown in the selector strip before any test starts.
class SameModeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The XDG homes are pointed into the temporary directory before the window exists, so
        // anything it resolves from them while being built or used lies there.
        qputenv("XDG_DATA_HOME", (temp_.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (temp_.path() + QStringLiteral("/config")).toUtf8());
        backend_.SetInstantTimeouts(true);
        std::string error;
        // Narrows the shipped catalogue to the two simulated kinds; the catalogue must be ready
        // before the window is built over it, and on failure its error is printed.
        ASSERT_TRUE(sim::CatalogueForSimulatedDevices("keyboard,mouse", DeviceCatalogue::Shipped(), catalogue_, error))
            << error;
        controls::RegisterControlClasses();
        window_ = std::make_unique<MainWnd>(backend_, catalogue_);
        QString built;
        // Control classes are registered just above, before Create reads main.ui from the skin; on
        // failure `built` holds the reason, which is printed.
        ASSERT_TRUE(window_->Create(QStringLiteral(IVRA_SOURCE_DIR "/skin"), QStringLiteral("main.ui"), &built))
            << built.toStdString();
        ASSERT_TRUE(sim::BuildSimulatedDevices("keyboard,mouse", devices_, error)) << error;
        // Each device is plugged only after the window exists; kNoSimDevice means the backend
        // refused it.
        for (const auto& device : devices_) ASSERT_NE(backend_.Plug(device), sim::kNoSimDevice);
        // Pages and the strip appear some time after plugging, so this polls for up to ten seconds
        // for two shown entries and a built keyboard lighting panel.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Shown() == 2 && KeyboardButton() != nullptr; }, 10000));
    }
    void TearDown() override {
        // The window goes first, so anything it does while being destroyed still sees the
        // temporary XDG paths.
        window_.reset();
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    int Shown() {
        SelectorStrip* strip = window_->Strip();
        int shown = 0;
        // A strip that does not exist yet counts as zero shown, which lets SetUp's wait poll from
        // the start.
        for (size_t i = 0; strip != nullptr && i < strip->Size(); ++i) shown += strip->At(i).Shown() ? 1 : 0;
        return shown;
    }
    // Returns the first entry with lighting whose Dpi presence matches; the tests take the entry
    // without Dpi as the keyboard and the one with Dpi as the mouse. With no match it throws,
    // failing the test.
    DeviceScheduler& EntryWith(bool dpi) {
        SelectorStrip* strip = window_->Strip();
        for (size_t i = 0; i < strip->Size(); ++i) {
            if ((strip->At(i).Device().Dpi() != nullptr) == dpi && strip->At(i).Device().Lighting() != nullptr) {
                return strip->At(i);
            }
        }
        throw std::runtime_error("no such entry");
    }
    // The keyboard page's same-mode button, once its lighting panel is built.
    QAbstractButton* KeyboardButton() {
        panels::PageContext* page = window_->PagePanelsOf(EntryWith(false).Device());
        // No page yet gives null, which keeps SetUp waiting.
        if (page == nullptr) return nullptr;
        return qobject_cast<QAbstractButton*>(
            dui::PaintManager::FindSubControlByName(page->PageWidget(), QStringLiteral("deng_same_mode")));
    }
    // The selector entries marked as in step.
    int Marked() {
        int marked = 0;
        // Looks through every DeviceOptionUI in the window; one without a synchro option counts as
        // unmarked.
        for (const auto* option : window_->findChildren<controls::DeviceOptionUI*>()) {
            QAbstractButton* synchro = option->SynchroOption();
            marked += synchro != nullptr && synchro->isChecked() ? 1 : 0;
        }
        return marked;
    }

    QTemporaryDir temp_;
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_ = DeviceCatalogue::Shipped();
    std::unique_ptr<MainWnd> window_;
    // Built from "keyboard,mouse" in that order, so back() is the mouse that the test unplugs.
    std::vector<std::shared_ptr<sim::SimDevice>> devices_;  // keyboard, mouse
};

TEST_F(SameModeWindowTest, TheButtonTurnsItOnAndOffAndUnpluggingEndsIt) {
    QAbstractButton* button = KeyboardButton();
    ASSERT_TRUE(QTest::qWaitFor([button] { return button->isVisible(); })) << "offered with two devices shown";
    KestrelUSBDevice& keyboard = EntryWith(false).Device();
    KestrelUSBDevice& mouse = EntryWith(true).Device();
    // Kept so the later steps can tell the on and off texts apart.
    const QString offText = button->text();

    QTest::mouseClick(button, Qt::LeftButton);
    // Asserted because every check after it assumes same mode is on.
    ASSERT_TRUE(window_->CrossDeviceLighting()->SameModeOn());
    EXPECT_TRUE(keyboard.LightStreaming());
    EXPECT_TRUE(mouse.LightStreaming());
    // The mouse takes it at once, or when it has finished connecting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouse.Lighting()->Light().effect == 2; }, 10000))
        << "the keyboard's breathing as the mouse's";
    EXPECT_EQ(Marked(), 2);
    EXPECT_NE(button->text(), offText) << "the button now turns it off";

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(window_->CrossDeviceLighting()->SameModeOn());
    EXPECT_FALSE(mouse.LightStreaming());
    EXPECT_EQ(Marked(), 0);
    EXPECT_EQ(button->text(), offText);

    // Turned on once more so that unplugging ends a running same mode, not one already off.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(keyboard.LightStreaming());
    // Unplugs the mouse, leaving the keyboard as the only device shown.
    backend_.Unplug(backend_.IdOf(*devices_.back()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Shown() == 1; }, 10000));
    EXPECT_FALSE(keyboard.LightStreaming()) << "one device shown: same mode ends";
    EXPECT_FALSE(window_->CrossDeviceLighting()->SameModeOn());
    EXPECT_FALSE(button->isVisible());
}

}  // namespace
}  // namespace ivra::shell
