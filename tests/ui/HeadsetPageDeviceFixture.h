// The program's window with one simulated pad or headset plugged in (and,
// for the headset, the simulated sound system), for journeys through the
// real page: what the user does reaches the simulated device, and what the
// device reports shows.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "SimAudioBackend.h"
#include "SimHidBackend.h"
#include "SimulateOption.h"
#include "controls/RegisterControls.h"
#include "discovery/DeviceCatalogue.h"
#include "dui/PaintManager.h"
#include "panels/PageContext.h"
#include "shell/MainWnd.h"

namespace ivra::testing {

// Each test gets its own temporary directory, simulated HID and audio backends, and catalogue.
// Start must run before Device, Panels, Control or Click. TearDown destroys the window before
// clearing the environment variables.
class SimulatedPageFixture : public ::testing::Test {
protected:
    void TearDown() override {
        window_.reset();
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Opens the window for the simulated `kind` and plugs `device` in.
    void Start(const char* kind, const std::shared_ptr<sim::SimDevice>& device) {
        // The XDG data and config homes point into the temporary directory. Anything the window
        // saves there disappears with the test.
        qputenv("XDG_DATA_HOME", (temp_.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (temp_.path() + QStringLiteral("/config")).toUtf8());
        backend_.SetInstantTimeouts(true);
        std::string error;
        // Builds the catalogue for the simulated kind from the shipped one. On failure, error says
        // why.
        ASSERT_TRUE(sim::CatalogueForSimulatedDevices(kind, DeviceCatalogue::Shipped(), catalogue_, error)) << error;
        // Control classes are registered before the skin is built, so its custom tags can be
        // created.
        controls::RegisterControlClasses();
        window_ = std::make_unique<shell::MainWnd>(backend_, catalogue_);
        window_->SetAudioBackend(&audio_);
        QString built;
        ASSERT_TRUE(window_->Create(QStringLiteral(IVRA_SOURCE_DIR "/skin"), QStringLiteral("main.ui"), &built))
            << built.toStdString();
        // Waits until the window is visible and its selector strip exists before the device is
        // plugged in.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->isVisible() && window_->Strip() != nullptr; }));
        // kNoSimDevice means the backend refused the plug.
        ASSERT_NE(backend_.Plug(device), sim::kNoSimDevice);
        // Waits up to 10 s for the page panels. They exist only once the plugged device is shown
        // in the strip.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Panels() != nullptr; }, 10000)) << "the page did not come";
        window_->activateWindow();
        // Makes the window active so QTest's clicks reach it.
        QApplication::setActiveWindow(window_.get());
    }

    // Returns the first device the strip shows, or nullptr when none is shown.
    KestrelUSBDevice* Device() {
        SelectorStrip* strip = window_->Strip();
        for (size_t i = 0; strip != nullptr && i < strip->Size(); ++i) {
            if (strip->At(i).Shown()) return &strip->At(i).Device();
        }
        return nullptr;
    }
    panels::PageContext* Panels() {
        KestrelUSBDevice* device = Device();
        return device != nullptr ? window_->PagePanelsOf(*device) : nullptr;
    }
    template <class T = QWidget>
    T* Control(const char* name) {
        // The search covers only the current page widget's subtree, and names match without regard
        // to case.
        return qobject_cast<T*>(
            dui::PaintManager::FindSubControlByName(Panels()->PageWidget(), QString::fromLatin1(name)));
    }
    void Click(const char* name) {
        auto* button = Control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        // The button may exist before its page is shown, so this waits until it is visible before
        // clicking.
        ASSERT_TRUE(QTest::qWaitFor([button] { return button->isVisible(); })) << name << " is not shown";
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTemporaryDir temp_;
    sim::SimHidBackend backend_;
    // Declared after backend_, which it is built from, because members are initialised in
    // declaration order.
    sim::SimAudioBackend audio_{backend_};
    DeviceCatalogue catalogue_ = DeviceCatalogue::Shipped();
    // Declared last, so it is destroyed before the backends and catalogue passed to it. TearDown
    // also resets it first.
    std::unique_ptr<shell::MainWnd> window_;
};

}  // namespace ivra::testing
