// The mouse page built from the shipped skin, bound to a mouse made of fake
// parts (DPI stages, settings by name, recoil patterns) that record what the
// panels ask of them. The page's notifications go through the window's
// routing tables to the panels, so a test drives it by control name with
// real input events and checks the parts.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimHidBackend.h"
#include "controls/DevicePageUI.h"
#include "controls/RegisterControls.h"
#include "drivers/KestrelUSBDevice.h"
#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "models/profile/MouseSettings.h"
#include "panels/PageContext.h"
#include "shell/NotificationRoutes.h"
#include "shell/PanelForRoute.h"

namespace ivra::testing {

// DPI stages as a mouse keeps them: step 50, highest level 520, lowest 100 DPI.
class FakeDpiPart final : public IDpiPart {
public:
    // Every one of the kShownDpiStages stages starts on, at level 8 × (stage + 1). Stage 1
    // therefore holds 16, which at the step of 50 is 800 DPI.
    FakeDpiPart() {
        for (int s = 0; s < kShownDpiStages; ++s) {
            DpiStage stage;
            stage.enabled = 1;
            stage.levelX = static_cast<uint16_t>(8 * (s + 1));
            view.stages.push_back(stage);
        }
        view.range = DpiRange{50, 520, 100};
    }
    DpiView Dpi() override { return view; }
    ChangeResult SetStageEnabled(int stage, bool enabled) override {
        ++changes;
        // The count of stages that are on is taken before the change, so it includes the stage
        // being switched.
        const int on = static_cast<int>(
            std::count_if(view.stages.begin(), view.stages.end(), [](const DpiStage& s) { return s.enabled != 0; }));
        // A switch-off is refused, with {false, true, true} and the stage left as it is, only when
        // the stage is on and at most one stage is on. A refused call has still added to changes.
        if (!enabled && on <= 1 && view.stages[static_cast<size_t>(stage)].enabled != 0) return {false, true, true};
        view.stages[static_cast<size_t>(stage)].enabled = enabled ? 1 : 0;
        return {};
    }
    ChangeResult SetStageLevel(int stage, int level) override {
        ++changes;
        // An index past the end grows the list with default stages up to it, and the level is cut
        // to 16 bits.
        if (view.stages.size() <= static_cast<size_t>(stage)) view.stages.resize(static_cast<size_t>(stage) + 1);
        view.stages[static_cast<size_t>(stage)].levelX = static_cast<uint16_t>(level);
        return {};
    }
    ChangeResult SetStageDpi(int stage, int dpi) override {
        // The DPI is raised to the lowest DPI, then divided by the step with the remainder
        // dropped. So 130 gives 130 / 50 = 2 and 30 gives 100 / 50 = 2, and both store level 2.
        // This counts as one change, through SetStageLevel.
        return SetStageLevel(stage, std::max(dpi, view.range.minDpi) / view.range.step);
    }
    ChangeResult SelectStage(int stage) override {
        // This only records the current stage: it neither checks the index nor adds to changes.
        view.current = stage;
        return {};
    }

    DpiView view;
    // Counts calls of SetStageEnabled and SetStageLevel, including refused ones and those made
    // through SetStageDpi.
    int changes = 0;
};

class FakeSettingsPart final : public ISettingsPart {
public:
    std::optional<int> Value(const std::string& name) override {
        const auto found = values.find(name);
        // An unknown name gives no value rather than a zero.
        return found != values.end() ? std::optional<int>(found->second) : std::nullopt;
    }
    ChangeResult Change(const std::string& name, int value) override {
        // Every write is recorded in call order before refuseWrites is checked. A refused write
        // therefore still shows in changes, while values keeps the old number and {true, true,
        // false} is returned.
        changes.emplace_back(name, value);
        if (refuseWrites) return {true, true, false};
        values[name] = value;
        return {};
    }

    // Starting values by name. The rate is an index into the report rates the mouse publishes, so
    // 3 picks 1000 from {125, 250, 500, 1000, 2000}.
    std::map<std::string, int> values = {{mouse_setting::kRate, 3},       {mouse_setting::kPointerSpeed, 10},
                                         {mouse_setting::kPrecision, 0},  {mouse_setting::kDoubleClick, 500},
                                         {mouse_setting::kScrollPage, 0}, {mouse_setting::kScrollLines, 3}};
    std::vector<std::pair<std::string, int>> changes;
    bool refuseWrites = false;
};

class FakeRecoilPart final : public IRecoilPart {
public:
    // The map's index operator inserts a default bullet for any gun and bullet never set, so a
    // read can grow bullets.
    RecoilBullet Bullet(int gun, int bullet) override { return bullets[{gun, bullet}]; }
    RecoilFileOutcome SetBullet(int gun, int bullet, const RecoilBullet& value) override {
        bullets[{gun, bullet}] = value;
        return RecoilFileOutcome::kDone;
    }
    RecoilFileOutcome Import(int gun, const std::filesystem::path& source) override {
        // Records the gun and path, then returns whatever importOutcome holds, so a test sets the
        // outcome before clicking import.
        imported.emplace_back(gun, source);
        return importOutcome;
    }
    RecoilFileOutcome Export(int gun, const std::filesystem::path& destination) override {
        exported.emplace_back(gun, destination);
        return RecoilFileOutcome::kDone;
    }
    RecoilFileOutcome Reset(int gun) override {
        // Writes kRecoilBullets default bullets for this gun only; other guns keep theirs.
        for (int b = 0; b < kRecoilBullets; ++b) bullets[{gun, b}] = RecoilBullet{};
        return RecoilFileOutcome::kDone;
    }
    PartResult Send() override {
        // Counts every send, failed ones too, and returns sendResult, whose outcome a test may
        // change.
        ++sends;
        return sendResult;
    }

    std::map<std::pair<int, int>, RecoilBullet> bullets;
    std::vector<std::pair<int, std::filesystem::path>> imported;
    std::vector<std::pair<int, std::filesystem::path>> exported;
    RecoilFileOutcome importOutcome = RecoilFileOutcome::kDone;
    // Starts from the recoil part only; its outcome keeps the type's default until a test sets it.
    PartResult sendResult{DevicePart::kRecoil};
    int sends = 0;
};

class FakeMouse final : public KestrelUSBDevice {
public:
    // The capabilities are published first, then the driver's parts are pointed at the fakes
    // below. Those members are already constructed when this body runs.
    explicit FakeMouse(const DriverContext& context) : KestrelUSBDevice(context) {
        DeviceCapabilities capabilities;
        capabilities.keyCount = 10;
        capabilities.reportRates = {125, 250, 500, 1000, 2000};
        capabilities.settings = {
            {mouse_setting::kRate, 0, 4, true},        {mouse_setting::kPointerSpeed, 1, 20, false},
            {mouse_setting::kPrecision, 0, 1, false},  {mouse_setting::kDoubleClick, 200, 900, false},
            {mouse_setting::kScrollPage, 0, 1, false}, {mouse_setting::kScrollLines, 1, 100, false}};
        // These agree with FakeDpiPart's range: 520 levels of 50 make 26000, and 100 is its lowest
        // DPI.
        capabilities.dpi = {5, 100, 26000, 50, 520};
        capabilities.recoil = {4, 30, 255, 65535};
        capabilities.power.battery = true;
        capabilities.power.charger = true;
        PublishCapabilities(capabilities);
        Parts parts;
        parts.dpi = &dpi;
        parts.settings = &settings;
        parts.recoil = &recoil;
        SetParts(parts);
    }

    // The parts live inside the mouse, so the pointers handed to SetParts stay valid for as long
    // as the mouse does.
    FakeDpiPart dpi;
    FakeSettingsPart settings;
    FakeRecoilPart recoil;
};

class MousePageHarness final : public dui::INotifyUI, public dui::IDialogBuilderCallback {
public:
    // The paint manager gets this object, so the page's notifications come back to Notify. Control
    // classes are registered before any page is built. Messages are not shown: each one's language
    // key goes to told and it returns 1.
    MousePageHarness() : manager_(this) {
        controls::RegisterControlClasses();
        services_.message = [this](const QString& key, int, int) {
            told << key;
            return 1;
        };
    }
    ~MousePageHarness() override {
        // The context is dropped before the page it was made on is deleted. The page is owned
        // here, because the builder made it with no parent.
        context_.reset();
        delete page_;
    }
    MousePageHarness(const MousePageHarness&) = delete;
    MousePageHarness& operator=(const MousePageHarness&) = delete;

    // Builds the page, binds the mouse and shows the page.
    ::testing::AssertionResult Start() {
        // This object is the builder's callback, so the page root comes from CreateControl.
        dui::DialogBuilder builder(QStringLiteral(IVRA_SOURCE_DIR "/skin"), this);
        QString error;
        page_ = builder.Create(QStringLiteral("XML\\DeviceXml\\mousedevice.xml"), nullptr, &error);
        // If the page fails to build, the start ends with the builder's error text.
        if (page_ == nullptr) return ::testing::AssertionFailure() << error.toStdString();
        // The root is attached before the context exists, and Notify drops any notice that arrives
        // in that gap.
        manager_.AttachRoot(page_);
        context_ = std::make_unique<panels::PageContext>(page_, services_);
        context_->Bind(&mouse_, nullptr);
        // The include's first direct child is the content built from its file, and it is adopted
        // as a panel. If the control or the child is missing, nothing is adopted.
        if (QWidget* shoot = Control("ShootControlItem")) {
            const QList<QWidget*> content = shoot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            if (!content.isEmpty()) context_->AdoptPanel(content.first());
        }
        page_->show();
        // The page is made the active window so that focus moves from typing and clicking reach
        // its edits. The start fails if the window is never exposed.
        QApplication::setActiveWindow(page_);
        if (!QTest::qWaitForWindowExposed(page_)) return ::testing::AssertionFailure() << "the page did not show";
        return ::testing::AssertionSuccess();
    }

    // The page's root, as the window makes it.
    QWidget* CreateControl(const QString& className, QWidget* parent) override {
        return controls::CreateDevicePage(className, parent);
    }

    void Notify(dui::TNotifyUI& msg) override {
        const QString name = dui::ControlName(msg.sender);
        // The route is worked out from the type and the sender's name before the context check.
        // With no context, or no panel for the route, the notice goes nowhere.
        const shell::RouteTarget target = shell::RouteNotification(msg.type.toStdString(), name.toStdString());
        if (context_ == nullptr) return;
        if (panels::PagePanel* panel = shell::PanelForRoute(*context_, target.route, name)) {
            // The panel also receives the number the route table found for this control.
            panel->Handle(panels::PanelNotice{msg.type, name, msg.sender, msg.wParam, target.number});
        }
    }

    FakeMouse& Mouse() { return mouse_; }
    // This dereferences the context, so it is usable only after Start.
    panels::PageContext& Panels() { return *context_; }
    QWidget* Page() { return page_; }

    template <class T = QWidget>
    T* Control(const char* name) {
        // Returns null when no control has the name or the control is not a T.
        return qobject_cast<T*>(dui::PaintManager::FindSubControlByName(page_, QString::fromLatin1(name)));
    }
    // Clicks a button or option as the user does; the control must be shown.
    void Click(const char* name) {
        auto* button = Control<QAbstractButton>(name);
        // These ASSERTs end only Click, not the calling test, which carries on after a failure
        // here.
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name << " is not shown";
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QStringList told;  // the language keys of the messages shown

private:
    sim::SimHidBackend backend_;
    // Declared after backend_, so the mouse is built on a backend that already exists and is
    // destroyed before it.
    FakeMouse mouse_{DriverContext(backend_)};
    panels::PageServices services_;
    dui::PaintManager manager_;
    QWidget* page_ = nullptr;
    std::unique_ptr<panels::PageContext> context_;

public:
    // Callbacks set here before Start reach the page, because Start hands services_ to the
    // PageContext.
    panels::PageServices& Services() { return services_; }
};

}  // namespace ivra::testing
