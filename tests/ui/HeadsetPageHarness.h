// The pad's or the headset's page built from the shipped skin, bound to a
// device of fake parts: a sound part that keeps the headset's audio as the
// panels see it and records what they ask of it, and the power
// capabilities. The page's notifications go through the window's routing
// tables to the panels, so a test drives it by control name with real input
// events and checks the part.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "SimHidBackend.h"
#include "controls/DevicePageUI.h"
#include "controls/RegisterControls.h"
#include "drivers/KestrelUSBDevice.h"
#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "panels/PageContext.h"
#include "shell/NotificationRoutes.h"
#include "shell/PanelForRoute.h"

namespace ivra::testing {

// The headset's sound as a sound part keeps it: a preset's bands are the
// preset's number on every band; a change can be made to fail once.
class FakeAudioPart final : public IAudioPart {
public:
    FakeAudioPart() {
        for (AudioControlState* state : {&view.equaliser, &view.mic, &view.monitor, &view.voiceChanger}) {
            state->available = true;
        }
        view.voiceChangerPresent = true;
        view.micLevel = 40;
    }

    AudioView Audio() override { return view; }
    std::vector<AudioPropertyReading> Properties() override { return {}; }
    void Reread() override { ++rereads; }
    int rereads = 0;

    AudioChange SelectPreset(int preset) override {
        calls.push_back("preset " + std::to_string(preset));
        if (preset < 1 || preset > kCustomEqualiser) return {AudioOutcome::kRefused, "no such preset"};
        if (AudioChange failed = TakeFailure(); !failed.Ok()) return failed;
        view.preset = preset;
        if (preset != kCustomEqualiser) view.bands.fill(preset);
        return {};
    }
    AudioChange SetBand(int band, int level) override {
        calls.push_back("band " + std::to_string(band) + " " + std::to_string(level));
        if (AudioChange failed = TakeFailure(); !failed.Ok()) return failed;
        view.preset = kCustomEqualiser;
        view.customSelected = -1;
        view.bands[static_cast<size_t>(band)] = level;
        return {};
    }
    AudioChange SelectCustom(int index) override {
        calls.push_back("custom " + std::to_string(index));
        view.customSelected = index;
        return {};
    }
    AudioChange SaveCustom(const std::string& name) override {
        calls.push_back("save " + name);
        if (name.empty()) return {};
        if (view.customNames.size() >= static_cast<size_t>(kMaxCustomEqualisers)) return {AudioOutcome::kListFull, ""};
        for (const std::string& existing : view.customNames) {
            if (Lower(existing) == Lower(name)) return {AudioOutcome::kNameTaken, ""};
        }
        view.customNames.push_back(name);
        view.customSelected = static_cast<int>(view.customNames.size()) - 1;
        return {};
    }
    AudioChange DeleteCustom() override {
        calls.emplace_back("delete");
        if (view.customSelected < 0) return {AudioOutcome::kRefused, "no curve chosen"};
        view.customNames.erase(view.customNames.begin() + view.customSelected);
        view.customSelected = view.customNames.empty() ? -1 : 0;
        if (view.customNames.empty()) {
            view.preset = 1;
            view.bands.fill(1);
        }
        return {};
    }
    AudioChange SetMicLevel(int level) override { return Set("mic level", view.micLevel, level); }
    AudioChange SetMicOn(bool on) override { return Set("mic on", view.micOn, on); }
    AudioChange SetMonitorLevel(int level) override { return Set("monitor level", view.monitorLevel, level); }
    AudioChange SetMonitorOn(bool on) override { return Set("monitor on", view.monitorOn, on); }
    AudioChange SetVoiceOn(bool on) override { return Set("voice on", view.voiceOn, on); }
    AudioChange SelectVoice(int voice) override { return Set("voice", view.voice, voice); }

    AudioView view;
    std::vector<std::string> calls;
    std::string failNext;  // the reason the next change fails with, if any

private:
    template <class T>
    AudioChange Set(const char* what, T& field, T value) {
        calls.push_back(std::string(what) + " " + std::to_string(static_cast<int>(value)));
        if (AudioChange failed = TakeFailure(); !failed.Ok()) return failed;
        field = value;
        return {};
    }
    AudioChange TakeFailure() {
        if (failNext.empty()) return {};
        AudioChange failed{AudioOutcome::kSetFailed, failNext};
        failNext.clear();
        return failed;
    }
    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }
};

// A headset (sound part, battery) or a pad (battery and charging surface).
class FakeAudioDevice final : public KestrelUSBDevice {
public:
    FakeAudioDevice(const DriverContext& context, bool pad) : KestrelUSBDevice(context) {
        DeviceCapabilities capabilities;
        capabilities.power.battery = true;
        capabilities.power.charger = true;
        capabilities.power.phoneType = pad;
        PublishCapabilities(capabilities);
        Parts parts;
        if (!pad) parts.audio = &audio;
        SetParts(parts);
    }

    FakeAudioPart audio;
};

class AudioPageHarness final : public dui::INotifyUI, public dui::IDialogBuilderCallback {
public:
    // `pad`: the pad's page, else the headset's.
    explicit AudioPageHarness(bool pad) : pad_(pad), manager_(this) { controls::RegisterControlClasses(); }
    ~AudioPageHarness() override {
        context_.reset();
        delete page_;
    }
    AudioPageHarness(const AudioPageHarness&) = delete;
    AudioPageHarness& operator=(const AudioPageHarness&) = delete;

    // Builds the page, binds the device and shows the page.
    ::testing::AssertionResult Start() {
        dui::DialogBuilder builder(QStringLiteral(IVRA_SOURCE_DIR "/skin"), this);
        QString error;
        page_ = builder.Create(pad_ ? QStringLiteral("XML\\DeviceXml\\mousepaddevice.xml")
                                    : QStringLiteral("XML\\DeviceXml\\de6533device.xml"),
                               nullptr, &error);
        if (page_ == nullptr) return ::testing::AssertionFailure() << error.toStdString();
        manager_.AttachRoot(page_);
        context_ = std::make_unique<panels::PageContext>(page_, services_);
        context_->Bind(&device_, nullptr);
        for (const char* holder : {"Voice6533ControlItem", "MagicControlItem"}) {
            if (QWidget* include = Control(holder)) {
                const QList<QWidget*> content = include->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                if (!content.isEmpty()) context_->AdoptPanel(content.first());
            }
        }
        page_->show();
        QApplication::setActiveWindow(page_);
        if (!QTest::qWaitForWindowExposed(page_)) return ::testing::AssertionFailure() << "the page did not show";
        return ::testing::AssertionSuccess();
    }

    QWidget* CreateControl(const QString& className, QWidget* parent) override {
        return controls::CreateDevicePage(className, parent);
    }

    void Notify(dui::TNotifyUI& msg) override {
        const QString name = dui::ControlName(msg.sender);
        const shell::RouteTarget target = shell::RouteNotification(msg.type.toStdString(), name.toStdString());
        if (context_ == nullptr) return;
        if (panels::PagePanel* panel = shell::PanelForRoute(*context_, target.route, name)) {
            panel->Handle(panels::PanelNotice{msg.type, name, msg.sender, msg.wParam, target.number});
        }
    }

    // Brings a panel of the headset page forward, as its tab does: 1 the
    // equaliser and microphone, 2 the voice changer.
    void ShowPanel(int index) {
        auto* panels = Control<QStackedWidget>("device_key_function_switch");
        ASSERT_NE(panels, nullptr);
        panels->setCurrentIndex(index);
    }

    FakeAudioDevice& Device() { return device_; }
    FakeAudioPart& Audio() { return device_.audio; }
    panels::PageContext& Panels() { return *context_; }
    QWidget* Page() { return page_; }

    template <class T = QWidget>
    T* Control(const char* name) {
        return qobject_cast<T*>(dui::PaintManager::FindSubControlByName(page_, QString::fromLatin1(name)));
    }
    // Clicks a button or option as the user does; the control must be shown.
    void Click(const char* name) {
        auto* button = Control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name << " is not shown";
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool Checked(const char* name) {
        auto* button = Control<QAbstractButton>(name);
        return button != nullptr && button->isChecked();
    }

private:
    bool pad_;
    sim::SimHidBackend backend_;
    FakeAudioDevice device_{DriverContext(backend_), pad_};
    panels::PageServices services_;
    dui::PaintManager manager_;
    QWidget* page_ = nullptr;
    std::unique_ptr<panels::PageContext> context_;
};

}  // namespace ivra::testing
