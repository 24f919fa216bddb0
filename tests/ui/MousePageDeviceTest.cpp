// The mouse page in the program's window with the simulated mouse plugged
// in: what the user does on the DPI page reaches the mouse's driver, and the
// page holds the last stage on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "SimHidBackend.h"
#include "SimMouse.h"
#include "SimulateOption.h"
#include "controls/RegisterControls.h"
#include "discovery/DeviceCatalogue.h"
#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "panels/PageContext.h"
#include "shell/MainWnd.h"

namespace ivra::shell {
namespace {

class MousePageDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_DATA_HOME", (temp_.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (temp_.path() + QStringLiteral("/config")).toUtf8());
        backend_.SetInstantTimeouts(true);
        std::string error;
        ASSERT_TRUE(sim::CatalogueForSimulatedDevices("mouse", DeviceCatalogue::Shipped(), catalogue_, error)) << error;
        controls::RegisterControlClasses();
        window_ = std::make_unique<MainWnd>(backend_, catalogue_);
        QString built;
        ASSERT_TRUE(window_->Create(QStringLiteral(IVRA_SOURCE_DIR "/skin"), QStringLiteral("main.ui"), &built))
            << built.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->isVisible() && window_->Strip() != nullptr; }));
        ASSERT_NE(backend_.Plug(mouse_), sim::kNoSimDevice);
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return Panels() != nullptr && Device()->Dpi()->Dpi().range.Known(); }, 10000));
    }
    void TearDown() override {
        window_.reset();
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    KestrelUSBDevice* Device() {
        SelectorStrip* strip = window_->Strip();
        for (size_t i = 0; strip != nullptr && i < strip->Size(); ++i) {
            if (strip->At(i).Shown() && strip->At(i).Device().Dpi() != nullptr) return &strip->At(i).Device();
        }
        return nullptr;
    }
    panels::PageContext* Panels() {
        KestrelUSBDevice* device = Device();
        return device != nullptr ? window_->PagePanelsOf(*device) : nullptr;
    }
    template <class T = QWidget>
    T* Control(const char* name) {
        return qobject_cast<T*>(
            dui::PaintManager::FindSubControlByName(Panels()->PageWidget(), QString::fromLatin1(name)));
    }
    void Click(const char* name) {
        auto* button = Control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(QTest::qWaitFor([button] { return button->isVisible(); })) << name << " is not shown";
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTemporaryDir temp_;
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_ = DeviceCatalogue::Shipped();
    std::shared_ptr<sim::SimMouse> mouse_ = std::make_shared<sim::SimMouse>();
    std::unique_ptr<MainWnd> window_;
};

TEST_F(MousePageDeviceTest, ATypedDpiReachesTheMouseAndTheLastStageStaysOn) {
    Click("cursor_Op_tab");
    auto* edit = Control<QLineEdit>("DPI_edit_1");
    ASSERT_NE(edit, nullptr);
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    edit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("130"));
    edit->clearFocus();
    const DpiView dpi = Device()->Dpi()->Dpi();
    EXPECT_EQ(dpi.stages[1].levelX, 2);  // step 50, lowest 100 DPI
    EXPECT_EQ(edit->text(), QStringLiteral("100"));

    for (int s = 0; s < 5; ++s) {
        const std::string name = "DPI_enable_check_" + std::to_string(s);
        auto* check = Control<QAbstractButton>(name.c_str());
        ASSERT_NE(check, nullptr);
        if (check->isChecked() && check->isEnabled()) Click(name.c_str());
    }
    int on = 0;
    for (const DpiStage& stage : Device()->Dpi()->Dpi().stages) on += stage.enabled != 0 ? 1 : 0;
    EXPECT_EQ(on, 1);
    int usable = 0;
    for (int s = 0; s < 5; ++s) {
        usable += Control(("DPI_enable_check_" + std::to_string(s)).c_str())->isEnabled() ? 1 : 0;
    }
    EXPECT_EQ(usable, 4) << "the last stage's check cannot be turned off";
}

}  // namespace
}  // namespace ivra::shell
