/*
 * Runs the main window. It builds a page and a selector entry for each device kind, binds profile
 * and function panels to the discovered devices, routes skin notifications and clicks to them, and
 * owns the tray, the language, same-mode lighting, profile following and the child windows.
 * Startup happens once, in OnWindowInit, in this order: language, skin, device pages, panel
 * binding, follower, shared lighting, then discovery and display watching. Panels are kept in maps
 * keyed by their page or panel widget, and a control finds its panel by walking up its parents.
 * ExitProgram and the destructor stop observers and background work before they close the devices.
 */
#include "shell/MainWnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStackedWidget>
#include <QWindow>
#include <QSystemTrayIcon>
#include <QLayout>

#include "base/DebugLines.h"
#include "controls/DeviceOptionUI.h"
#include "controls/DevicePageUI.h"
#include "controls/SkinDecorator.h"
#include "discovery/DeviceSlot.h"
#include "drivers/HeadlessDeviceView.h"
#include "device/PagePowerDisplay.h"
#include "device/QtDeviceView.h"
#include "base/DebugOutput.h"
#include "models/profile/DataLocations.h"
#include "EvdevInputSource.h"
#include "XInputSource.h"
#include "input/WindowInputSource.h"
#include "models/update/UpdateProtocol.h"
#include "panels/PageContext.h"
#include "panels/light/LightPanel.h"
#include "panels/macro/MacroPanel.h"
#include "profile/DeviceProfileUI.h"
#include "programs/ProgramWatches.h"
#include "shell/ProfileFollower.h"
#include "shell/DesktopSettings.h"
#include "shell/PanelForRoute.h"
#include "shell/AboutWnd.h"
#include "shell/AudioEventWatch.h"
#include "shell/AppIcon.h"
#include "shell/BatteryTray.h"
#include "dbus/DesktopNotifier.h"
#include "services/BatteryWatch.h"
#include "shell/LanguageLocale.h"
#include "shell/MsgWnd.h"
#include "shell/PageFrame.h"
#include "dui/LanguageResources.h"
#include "shell/SetWnd.h"
#include "shell/SharedLighting.h"
#include "shell/SkinFrame.h"
#include "shell/WindowMessages.h"

namespace ivra::shell {
namespace {

// The timer id of the delayed fit to the monitor; Notify tells it apart from other timers by
// wParam.
constexpr int kTimerFitToMonitor = 1011;
// The unscaled window size; FitToMonitor scales it through the paint manager.
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 640;
const char* const kProductName = "Ivra Wireless Manager 1.0";

std::string Utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

// A function-local atomic shared by all callers, the D-Bus commands included. It starts true,
// kSuspend clears it and kResume sets it.
std::atomic<bool>& MainWnd::ProcessingEnabled() {
    static std::atomic<bool> enabled{true};
    return enabled;
}

MainWnd::MainWnd(IHidBackend& backend, const DeviceCatalogue& catalogue)
    : backend_(backend), catalogue_(catalogue), devices_(std::make_unique<DeviceService>(catalogue, &backend)) {
    setWindowTitle(QString::fromUtf8(kProductName));
    setWindowIcon(AppIcon());
    notifier_ = new dbus::DesktopNotifier(QDBusConnection::sessionBus(), this);
    batteryTray_ = new BatteryTray(notifier_, AppIcon(), QString::fromUtf8(kProductName), this);
    SetUpPanelServices();
    // Three callbacks for game light events. The first gives the selected device's lighting part,
    // or null when nothing is selected. The second shows that device's page settings. The third
    // stops the selected device's light streaming and then redraws the same-mode display.
    gameLights_ = std::make_unique<GameLightEvents>(
        timers_,
        [this]() -> ILightingPart* {
            KestrelUSBDevice* device = SelectedDevice();
            return device != nullptr ? device->Lighting() : nullptr;
        },
        [this] {
            KestrelUSBDevice* device = SelectedDevice();
            if (panels::PageContext* page = device != nullptr ? PagePanelsOf(*device) : nullptr) page->ShowSettings();
        },
        [this] {
            if (KestrelUSBDevice* device = SelectedDevice()) device->SetLightStreaming(false);
            ShowSameMode();
        });
}

MainWnd::~MainWnd() {
    // Discovery reports nothing more to a window that is going.
    devices_->SetObserver(nullptr);
    // The synchronisation thread and the capture stop before the devices go,
    // and so does the program watch.
    delete sharedLighting_;
    // Nulled after deletion so that checks of sharedLighting_, such as FeedSoundFrame's, skip it
    // for the rest of teardown.
    sharedLighting_ = nullptr;
    delete follower_;
    follower_ = nullptr;
    // The devices close only after everything above that uses them has gone.
    devices_->CloseDevices();
    // The page panels go before the services and input sources they borrow:
    // a panel that still captures keys stops its source as it goes.
    for (auto& [pageWidget, page] : pagePanels_) delete page.data();
}

void MainWnd::InitWindow() {
    DebugLine("InitWindow");
    controls::DecorateSkin(this, GetSkinFolder());
    CreateTray();
}

QWidget* MainWnd::CreateControl(const QString& className, QWidget* parent) {
    return controls::CreateDevicePage(className, parent);
}

// BuildDevices calls this once per device kind. It adds the page to the device_switch stack and
// the entry to the selector strip, and returns the view the device draws on. Without the stack, or
// when the page fails to build, it returns a headless view sized by the page's key and LED counts,
// so the device still works.
std::unique_ptr<IDeviceView> MainWnd::BuildPage(const DeviceOptionRow& option, const DevicePageRow& page) {
    dui::PaintManager& pm = GetPaintManager();
    auto* switcher = pm.Find<QStackedWidget>(QStringLiteral("device_switch"));
    QWidget* strip = pm.FindControl(QStringLiteral("device_select_layout"));
    QString error;
    dui::DialogBuilder builder(GetSkinFolder(), this);
    // The page's function panels (lights, keys, macros, ...) are built when
    // the user first opens them; only the profile panel, which binds the
    // page to its profiles, is built now.
    builder.DeferIncludes(
        // The profile column and the battery show at once; the function
        // panels are built when first opened.
        [](const QString& source) {
            return !source.contains(QLatin1String("DeviceProfile"), Qt::CaseInsensitive) &&
                   !source.contains(QLatin1String("MpDevicePower"), Qt::CaseInsensitive);
        },
        [this](QWidget* content) { AdoptLateControls(content); });
    QWidget* pageWidget = switcher ? builder.Create(QString::fromStdString(page.pageXml), nullptr, &error) : nullptr;
    if (pageWidget == nullptr) {
        // A page the skin cannot build still has a device: it runs headless.
        DebugLine("page " + option.kindName + ": " + error.toStdString());
        return std::unique_ptr<IDeviceView>(HeadlessDeviceView::WithPositions(page.keyCount, page.ledCount));
    }
    // The page's index in the stack is what the entry's tab binding later selects.
    const int index = switcher->addWidget(new PageFrame(pageWidget));
    pm.AddControls(pageWidget);
    controls::DecorateSkin(pageWidget, GetSkinFolder());
    // Pages are built after the language was applied: they take it now.
    dui::LanguageResources::Instance().ReloadText(pageWidget);
    BuildProfilePanel(option, pageWidget);
    // The page context is keyed by the page widget; PageHolding, PagePanelsOf and the destructor
    // rely on that map.
    pagePanels_[pageWidget] = new panels::PageContext(pageWidget, panelServices_, this);

    // Built without a parent: the entry is owned only once it joins the strip's layout, which is
    // why the other branch deletes it.
    dui::DialogBuilder entryBuilder(GetSkinFolder(), nullptr);
    QWidget* entryRoot =
        strip ? entryBuilder.Create(QString::fromStdString(option.optionXml), nullptr, &error) : nullptr;
    auto* entry = qobject_cast<controls::DeviceOptionUI*>(entryRoot);
    if (entry != nullptr && strip->layout() != nullptr) {
        // Before the "next" arrow, after the entries already there.
        strip->layout()->addWidget(entry);
        pm.AddControls(entry);
        controls::DecorateSkin(entry, GetSkinFolder());
        entry->SetKind(option.kind, option.variant);
        entry->BindTab(QStringLiteral("device_switch"), index);
        if (QAbstractButton* select = entry->SelectOption()) {
            pm.SetGroup(select, QString::fromStdString(option.tabGroupName));
        }
        // The kind's name in the window's language.
        if (QLabel* name = entry->NameLabel())
            dui::LanguageResources::Instance().SetTextKey(name, entry->Icons().tooltipKey);
        dui::LanguageResources::Instance().ReloadText(entry);
        // Entries start hidden; OnEntryChanged shows each one when discovery reports its device.
        entry->SetVisible(false);
        // The row's position in the catalogue's option array, found by pointer difference; option
        // must therefore be an element of that array.
        const int optionRow = static_cast<int>(&option - catalogue_.Options().data());
        entryWidgets_[optionRow] = entry;
    } else {
        delete entryRoot;  // not an entry control: nothing will own it
        DebugLine("selector entry " + option.kindName + ": " + error.toStdString());
    }
    auto view = std::make_unique<ui::QtDeviceView>(pageWidget, this);
    view->SetTranslator([](const std::string& key) {
        return dui::LanguageResources::Instance().Text(QString::fromStdString(key)).toStdString();
    });
    // The battery shows on the page where the page has a gauge for it.
    // The selector entry shows the battery level too.
    view->SetPowerStatusSink([this, page = QPointer<QWidget>(pageWidget),
                              strip = QPointer<controls::DeviceOptionUI>(entry)](const PowerStatus& status) {
        const panels::PageContext* panels = page ? PageHolding(page) : nullptr;
        const KestrelUSBDevice* device = panels != nullptr ? panels->Device() : nullptr;
        // When the page has no bound device yet, default capabilities are used, and the strip
        // shows no battery.
        const PowerCapabilities power = device != nullptr ? device->Capabilities().power : PowerCapabilities{};
        ui::ShowPowerOnPage(page, status, power);
        if (strip && status.known && power.battery) {
            strip->ShowBattery(status.batteryPercent, status.charge == ChargeState::kCharging);
        }
    });
    return view;
}

// The builder calls this for each deferred panel once it is built. It registers, skins and
// translates the new controls as BuildPage does for a page, then hands them to the page context
// that holds them.
void MainWnd::AdoptLateControls(QWidget* content) {
    GetPaintManager().AddControls(content);
    controls::DecorateSkin(content, GetSkinFolder());
    dui::LanguageResources::Instance().ReloadText(content);
    if (panels::PageContext* page = PageHolding(content)) page->AdoptPanel(content);
}

panels::PageContext* MainWnd::PageHolding(const QWidget* control) const {
    // Walks up the parents until one of them is a page widget key; null when the control is on no
    // page.
    for (const QWidget* widget = control; widget != nullptr; widget = widget->parentWidget()) {
        const auto it = pagePanels_.find(widget);
        if (it != pagePanels_.end()) return it->second.data();
    }
    return nullptr;
}

// Replacing the backend deletes the old watch first; a null backend leaves no watch at all.
void MainWnd::SetAudioBackend(IAudioPropertyBackend* audio) {
    devices_->SetAudioBackend(audio);
    delete audioWatch_;
    audioWatch_ = nullptr;
    if (audio == nullptr) return;
    audioWatch_ = new AudioEventWatch(*audio, this);
    // Each audio change rereads every page's audio state.
    connect(audioWatch_, &AudioEventWatch::Changed, this, &MainWnd::RereadAudio);
}

void MainWnd::FeedSoundFrame(const light::SoundFrame& frame) {
    if (sharedLighting_) sharedLighting_->Feeds().FeedSoundFrame(frame);
}

void MainWnd::FeedScreenColour(const light::ScreenColour& colour) {
    if (sharedLighting_) sharedLighting_->Feeds().FeedScreenColour(colour);
}

void MainWnd::ToggleSameMode(KestrelUSBDevice& source) {
    if (!sharedLighting_) return;
    const SharedLighting::SameModeChange change = sharedLighting_->ToggleSameMode(source);
    // Each device that took the record, or left, shows its record as saved.
    for (KestrelUSBDevice* device : change.changed) {
        if (panels::PageContext* page = PagePanelsOf(*device)) page->ShowSettings();
    }
    ShowSameMode();
    // The user is told only when same mode was just turned on and only the state was shared; the
    // message has one button and no number.
    if (change.turnedOn && change.outcome.status == SameModeOutcome::Status::kStateOnly) {
        ShowProfileMessage(QStringLiteral("same_mode_not_shared_text"), 1, -1);
    }
}

void MainWnd::ShowSameMode() {
    // Entries of streaming devices show the synchro option selected, with its images; the other
    // entries clear it. Each light panel then redraws its same-mode state.
    if (SelectorStrip* strip = Strip()) {
        for (size_t i = 0; i < strip->Size(); ++i) {
            controls::DeviceOptionUI* widget = EntryWidget(strip->At(i));
            if (widget == nullptr) continue;
            if (strip->At(i).Device().LightStreaming()) {
                dui::PaintManager::SelectOption(widget->SynchroOption(), true, false);
                widget->ApplySynchroImages();
            } else {
                widget->ClearSynchro();
            }
        }
    }
    for (auto& [pageWidget, page] : pagePanels_) {
        // A page context that was already deleted reads as null and is skipped.
        if (panels::LightPanel* light = page ? page->Light() : nullptr) light->ShowSameModeState();
    }
}

void MainWnd::ShowFeedStatus() {
    for (auto& [pageWidget, page] : pagePanels_) {
        if (panels::LightPanel* light = page ? page->Light() : nullptr) light->ShowFeedStatus();
    }
}

void MainWnd::OnSynchronised(const DeviceScheduler& entry) {
    if (!sharedLighting_) return;
    // A device that connects while same mode is on joins it.
    if (KestrelUSBDevice* joined = sharedLighting_->DeviceSynchronised(entry.Device())) {
        if (panels::PageContext* page = PagePanelsOf(*joined)) page->ShowSettings();
    }
    ShowSameMode();
    ShowFeedStatus();
}

void MainWnd::OnSlotReleased(int /*index*/, const DeviceSlot& /*slot*/) {
    // The slot's index and details are unused; shared lighting is told only that some device left.
    if (sharedLighting_) sharedLighting_->DeviceLeft();
    ShowFeedStatus();
}

void MainWnd::RereadAudio() {
    for (const auto& [pageWidget, page] : pagePanels_) {
        if (page) page->RereadAudio();
    }
    // Reading may have opened a sound card: its events are watched too.
    if (audioWatch_ != nullptr) audioWatch_->Resync();
}

panels::PageContext* MainWnd::PagePanelsOf(const KestrelUSBDevice& device) const {
    for (const auto& [pageWidget, page] : pagePanels_) {
        if (page && page->Device() == &device) return page.data();
    }
    return nullptr;
}

// Fills the callbacks that the page panels borrow. Each one captures this, so the panels must not
// outlive the window, and the destructor deletes them first.
void MainWnd::SetUpPanelServices() {
    panelServices_.message = [this](const QString& key, int buttons, int number) {
        return ShowProfileMessage(key, buttons, number);
    };
    panelServices_.openFile = [this](const QString& filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    panelServices_.saveFile = [this](const QString& filter) {
        return QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    };
    panelServices_.recordingLock = [this](bool recording) { LockForRecording(recording); };
    // Reads the process-wide flag, so panels take no input while the program is suspended.
    panelServices_.takingInput = [] { return ProcessingEnabled().load(); };
    panelServices_.sameMode = [this](KestrelUSBDevice& source) { ToggleSameMode(source); };
    panelServices_.sameModeOn = [this] { return sharedLighting_ != nullptr && sharedLighting_->SameModeOn(); };
    panelServices_.feedStatus = [this](int effect) {
        return sharedLighting_ != nullptr ? sharedLighting_->FeedStatus(effect) : QString();
    };
    // The sources are made on the first request and kept for the window's life; later calls return
    // the same three pointers.
    panelServices_.inputSources = [this] {
        if (inputSources_.empty()) {
            // Best first: X11's events reach us wherever the focus is;
            // evdev does too where /dev/input is readable; the window's own
            // events work everywhere but only while it has the focus.
            inputSources_.push_back(std::make_unique<XInputSource>());
            inputSources_.push_back(std::make_unique<EvdevInputSource>());
            inputSources_.push_back(std::make_unique<ui::WindowInputSource>());
        }
        std::vector<IInputSource*> sources;
        for (const auto& source : inputSources_) sources.push_back(source.get());
        return sources;
    };
}

void MainWnd::LockForRecording(bool recording) {
    // The selector strip and the profile panels take no input while a
    // macro is recorded.
    if (QWidget* strip = GetPaintManager().FindControl(QStringLiteral("device_select_layout"))) {
        strip->setEnabled(!recording);
    }
    // Each profile panel that still exists is disabled or re-enabled together with the strip.
    for (auto& [panelWidget, panel] : profilePanels_) {
        if (panel && panel->Panel()) panel->Panel()->setEnabled(!recording);
    }
}

// Finds the page the sender sits on. Key buttons go straight to the page; other routes go to the
// panel that PanelForRoute picks. Returns false when the sender is on no page or no panel takes
// the route, and callers then emit Unrouted.
bool MainWnd::RouteToPanel(const RouteTarget& target, const dui::TNotifyUI& msg, const QString& name) {
    panels::PageContext* page = PageHolding(msg.sender);
    if (page == nullptr) return false;
    if (target.route == Route::kKeyButton) {
        page->OnKeyClicked(target.number);
        return true;
    }
    panels::PagePanel* panel = PanelForRoute(*page, target.route, name);
    if (panel == nullptr) return false;
    return panel->Handle(panels::PanelNotice{msg.type, name, msg.sender, msg.wParam, target.number});
}

// Records the page's profile panel widget so it can be prepared once its device is first shown; a
// page without one is skipped.
void MainWnd::BuildProfilePanel(const DeviceOptionRow& option, QWidget* pageWidget) {
    QWidget* panelWidget = dui::PaintManager::FindSubControlByName(pageWidget, QStringLiteral("DeviceProfileItem"));
    if (panelWidget == nullptr) return;
    unpreparedProfilePanels_[panelWidget] = &option;  // the catalogue outlives the window
}

// Finds the discovery page of the shown entry, then the one unprepared panel inside that page
// widget. The panel's map entry is removed before preparing, so a panel whose profile folder fails
// is never tried again.
void MainWnd::PrepareProfilePanel(const DeviceScheduler& entry) {
    if (unpreparedProfilePanels_.empty()) return;
    for (const DeviceDiscovery::Page& page : Pages()) {
        if (page.entry.get() != &entry) continue;
        auto* view = dynamic_cast<ui::QtDeviceView*>(page.view.get());
        if (view == nullptr || view->Page() == nullptr) return;
        for (auto it = unpreparedProfilePanels_.begin(); it != unpreparedProfilePanels_.end(); ++it) {
            QWidget* panelWidget = it->first;
            if (!view->Page()->isAncestorOf(panelWidget)) continue;
            const DeviceOptionRow& option = *it->second;
            // option refers to a catalogue row, not to the map, so erasing the iterator first
            // leaves the reference valid.
            unpreparedProfilePanels_.erase(it);
            const ProfileResult prepared = devices_->PrepareProfiles(option.kindName);
            if (!prepared.Ready()) {
                DebugLine("profile folder " + option.kindName + ": " + prepared.reason);
                return;
            }
            auto* panel = new profile::ui::DeviceProfileUI(panelWidget, prepared.setup, this);
            panel->SetMessageBox([this](const QString& key, int buttons, int number) {
                return ShowProfileMessage(key, buttons, number);
            });
            panel->SetDevice(page.device.get());
            // What the device has may grow when it connects: the tabs follow.
            connect(view, &ui::QtDeviceView::SettingsReplaced, panel, [panel] { panel->HideAbsentTabs(); });
            panel->LoadProfileList();
            panel->SelectFunctionTab(1);
            profilePanels_[panelWidget] = panel;
            if (follower_) follower_->AddPanel(option.kindName, panel);
            // What another program changed shows in the page's open macro editor.
            connect(panel, &profile::ui::DeviceProfileUI::ExternalChangeLoaded, this, [this, panelWidget] {
                panels::PageContext* pageContext = PageHolding(panelWidget);
                if (panels::MacroPanel* macros = pageContext ? pageContext->Macros() : nullptr) macros->ShowSettings();
            });
            return;
        }
        return;
    }
}

// Gives each built page's profile panels and page context that page's device. Pages without a Qt
// view or page widget are skipped. This runs once, after BuildDevices and before the follower
// exists.
void MainWnd::BindProfilePanels() {
    for (const DeviceDiscovery::Page& page : Pages()) {
        auto* view = dynamic_cast<ui::QtDeviceView*>(page.view.get());
        if (view == nullptr || view->Page() == nullptr) continue;
        for (auto& [panelWidget, panel] : profilePanels_) {
            if (panel && view->Page()->isAncestorOf(panelWidget)) panel->SetDevice(page.device.get());
        }
        const auto panels = pagePanels_.find(view->Page());
        if (panels != pagePanels_.end() && panels->second) panels->second->Bind(page.device.get(), view);
    }
}

// Until OnWindowInit creates the follower, the request fails and error holds the reason.
bool MainWnd::ActivateProfileByName(const std::string& kindName, const std::string& name, std::string& error) {
    if (follower_ == nullptr) {
        error = "the window is not ready";
        return false;
    }
    return follower_->ActivateProfileByName(kindName, name, error);
}

profile::ui::DeviceProfileUI* MainWnd::ProfilePanelOf(const KestrelUSBDevice& device) const {
    for (const auto& [panelWidget, panel] : profilePanels_) {
        if (panel && panel->Device() == &device) return panel.data();
    }
    return nullptr;
}

// The same parent walk as PageHolding, over the profile panel map.
profile::ui::DeviceProfileUI* MainWnd::ProfilePanelHolding(const QWidget* control) const {
    for (const QWidget* widget = control; widget != nullptr; widget = widget->parentWidget()) {
        const auto it = profilePanels_.find(widget);
        if (it != profilePanels_.end()) return it->second.data();
    }
    return nullptr;
}

// With a negative number the key itself is passed to the message box, flagged true. Otherwise the
// key's text is looked up here and each %d is replaced by the number; for example, number 3 turns
// "Slot %d" into "Slot 3".
int MainWnd::ShowProfileMessage(const QString& textKey, int buttons, int number) {
    if (number < 0) return ShowMessageBox(this, GetSkinFolder(), QString(), textKey, settingsDpi_, true, buttons);
    QString text = dui::LanguageResources::Instance().Text(textKey);
    text.replace(QStringLiteral("%d"), QString::number(number));
    return ShowMessageBox(this, GetSkinFolder(), QString(), text, settingsDpi_, false, buttons);
}

// Maps a scheduler entry to its selector widget through the discovery page's catalogue row; null
// when the entry has no page or its entry widget was never built.
controls::DeviceOptionUI* MainWnd::EntryWidget(const DeviceScheduler& entry) {
    for (const DeviceDiscovery::Page& page : Pages()) {
        if (page.entry.get() == &entry) {
            const auto it = entryWidgets_.find(page.optionRow);
            return it == entryWidgets_.end() ? nullptr : it->second.data();
        }
    }
    return nullptr;
}

void MainWnd::CreateTray() {
    // The menu is built even without a tray, so TrayMenu and retranslation still work; only the
    // icon depends on tray support.
    trayMenu_ = BuildTrayMenu();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(AppIcon(), this);
    tray_->setContextMenu(trayMenu_);
    // The tooltip lists the batteries and the icon marks a low one.
    batteryTray_->SetTray(tray_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click acts. It hides a window that is visible and not minimised; otherwise
        // it fits and raises the window. Child windows close either way.
        if (reason != QSystemTrayIcon::Trigger) return;
        RefreshNoDeviceLink();
        CloseChildWindows();
        if (isVisible() && !isMinimized()) {
            hide();
        } else {
            FitToMonitor();
            RaiseWindow();
        }
    });
    tray_->show();
}

QMenu* MainWnd::BuildTrayMenu() {
    // The skin's menu file names the items, in order, and their text keys.
    auto* menu = new QMenu(this);
    // A window of its own for assistive tools: it says whose menu it is.
    menu->setObjectName(QStringLiteral("tray_menu"));
    menu->setTitle(QString::fromUtf8(kProductName));
    menu->setAccessibleName(QString::fromUtf8(kProductName));
    QString error;
    dui::DialogBuilder builder(GetSkinFolder());
    // The widgets from the menu file are read only for their names and text keys, and are deleted
    // on return.
    const std::unique_ptr<QWidget> items(builder.Create(QStringLiteral("menu.xml"), nullptr, &error));
    QList<QAbstractButton*> buttons;
    if (items) buttons = items->findChildren<QAbstractButton*>();
    if (buttons.isEmpty()) DebugLine("tray menu: " + error.toStdString() + "; only exit is offered");
    const auto add = [this, menu](const QString& name, const QString& textKey) {
        QAction* action = menu->addAction(dui::LanguageResources::Instance().Text(textKey));
        action->setObjectName(name);
        // The key stays on the action so RetranslateTrayMenu can set its text again after a
        // language change.
        action->setProperty("textKey", textKey);
        connect(action, &QAction::triggered, this, [this, name] { OnMenuCommand(name); });
        return action;
    };
    for (QAbstractButton* button : buttons) {
        QAction* action = add(button->objectName(), button->property("textKey").toString());
        if (button->objectName() == QLatin1String("control_light")) {
            action->setCheckable(true);
            // control_light is checkable and starts as lightControl_; SetLightControl keeps it in
            // step after that.
            action->setChecked(lightControl_);
        }
    }
    // Without menu items, a lone exit action keeps the program closable from the tray.
    if (buttons.isEmpty()) add(QStringLiteral("exit"), QStringLiteral("menu_exit_text"));
    return menu;
}

QMenu* MainWnd::TrayMenu() const {
    return trayMenu_.data();
}

void MainWnd::RetranslateTrayMenu() {
    if (!trayMenu_) return;
    for (QAction* action : trayMenu_->actions()) {
        const QString key = action->property("textKey").toString();
        // Actions without a stored key keep their text.
        if (!key.isEmpty()) action->setText(dui::LanguageResources::Instance().Text(key));
    }
}

void MainWnd::OnMenuCommand(const QString& name) {
    if (name == QLatin1String("exit")) {
        ExitProgram();
    } else if (name == QLatin1String("show")) {
        FitToMonitor();
        RaiseWindow();
    } else if (name == QLatin1String("control_light")) {
        SetLightControl(!lightControl_);
    } else if (name == QLatin1String("about")) {
        ShowAboutWindow();
    } else {
        DebugLine("tray menu: no command " + Utf8(name));
    }
}

// Dispatches skin notifications by type; every type except timer is logged.
void MainWnd::Notify(dui::TNotifyUI& msg) {
    const QString name = dui::ControlName(msg.sender);
    if (msg.type != QLatin1String("timer")) DebugLine(Utf8(msg.type + QLatin1Char(' ') + name));

    if (msg.type == QLatin1String("windowinit")) {
        OnWindowInit();
    } else if (msg.type == QLatin1String("click")) {
        OnClick(msg, msg.sender, name);
    } else if (msg.type == QLatin1String("selectchanged")) {
        auto* option = qobject_cast<QAbstractButton*>(msg.sender);
        // A sender that is not a button counts as selected.
        OnSelectChanged(msg, msg.sender, name, option == nullptr || option->isChecked());
    } else if (msg.type == QLatin1String("timer")) {
        if (msg.wParam == kTimerFitToMonitor) {
            FitToMonitor();
            // The settings window follows the display's resolution too.
            if (settingsWindow_) settingsWindow_->SetDpi(settingsDpi_);
            update();
        }
    } else if (msg.type == QLatin1String("itemselect") &&
               name.compare(QLatin1String("device_profile_combo"), Qt::CaseInsensitive) == 0) {
        // Applied to the page the choice was made on, after a pause.
        if (profile::ui::DeviceProfileUI* panel = ProfilePanelHolding(msg.sender)) panel->OnItemSelect();
    } else if (msg.type != QLatin1String("windowsize")) {
        const RouteTarget target = RouteNotification(Utf8(msg.type), Utf8(name));
        if (target.route != Route::kNone && !RouteToPanel(target, msg, name))
            emit Unrouted(msg.type, name, target.route);
    }
}

// Runs the startup sequence once; a second windowinit returns at once. The language comes first so
// that pages built later take its texts, and discovery starts last, after every observer exists.
void MainWnd::OnWindowInit() {
    if (initialised_) return;
    initialised_ = true;
    // Other programs learn that we control the lights.
    emit LightControlChanged(lightControl_);

    // The program folder holds the skin folder and DefaultData.
    const QDir programFolder = QFileInfo(GetSkinFolder()).dir();
    language_ = std::make_unique<LanguageSettings>(
        programFolder.filePath(QStringLiteral("DefaultData/Language.config")), GetSkinFolder(), SettingsFile());
    int languageIndex = language_->StoredIndex();
    LanguageSettings::Storing storing = LanguageSettings::Storing::kStore;
    // A start language given by id replaces the stored one for display only, without being stored;
    // an unknown id keeps the stored choice.
    if (startLanguage_) {
        const int chosen = language_->IndexOfId(*startLanguage_);
        if (chosen >= 0) {
            languageIndex = chosen;
            storing = LanguageSettings::Storing::kShowOnly;
        } else {
            DebugLine("language: no language has the id " + std::to_string(*startLanguage_) +
                      "; the stored one is shown");
        }
    }
    // StoredIndex gives 0 at worst, so with an empty list Apply returns false and changes nothing.
    language_->Apply(languageIndex, GetPaintManager(), this, storing);
    RetranslateTrayMenu();
    batteryTray_->Retranslate();
    ShowFontNotice();
    // The background chosen last time.
    ApplyRecordedSkin(GetPaintManager().GetRoot(), GetSkinFolder(), MainIniPath());

    devices_->SetDataRoots(UserDataRoot(), ProgramFolder());
    batteryWatch_ = std::make_unique<BatteryWatch>(UserDataRoot(), *batteryTray_);
    // The stored threshold is shown (and published) before any reading.
    batteryTray_->OnBatteryLevels({}, batteryWatch_->Threshold());
    // BuildPage runs inside this call, once for each device kind in the catalogue.
    devices_->BuildDevices(owner_, timers_, this, [this](const DeviceOptionRow& option, const DevicePageRow& page) {
        return BuildPage(option, page);
    });
    // Panels are bound only after BuildDevices has made every page and device.
    BindProfilePanels();
    follower_ = new ProfileFollower(
        owner_, timers_,
        programWatchFactory_ ? programWatchFactory_
                             : [] { return MakeProgramWatch(ProgramWatchEnvironmentFromProcess()); },
        this);
    connect(follower_, &ProfileFollower::ProfileChanged, this, &MainWnd::ProfileChanged);
    sharedLighting_ = new SharedLighting(*devices_, this);
    connect(sharedLighting_, &SharedLighting::FeedStateChanged, this, &MainWnd::ShowFeedStatus);
    // Both source factories are optional; without one, shared lighting gets null for that feed.
    sharedLighting_->SetSources(soundSource_ ? soundSource_() : nullptr, screenSource_ ? screenSource_() : nullptr);
    RefreshNoDeviceLink();
    // Started in the tray: shown when the user asks for it.
    if (!startHidden_ || !tray_) show();
    // A failed discovery start is only logged; the window stays open.
    if (!devices_->StartDiscovery()) DebugLine(debug::kScanStartFailed);
    // The first fit to the monitor runs from the timer, 100 ms after startup.
    GetPaintManager().SetTimer(this, kTimerFitToMonitor, 100);
    WatchDisplayChanges();
}

void MainWnd::OnClick(const dui::TNotifyUI& msg, QWidget* sender, const QString& name) {
    const RouteTarget target = RouteClick(Utf8(name));
    switch (target.route) {
        // Closing hides the window to the tray, after the about and settings windows close.
        case Route::kCloseMainWindow:
            CloseChildWindows();
            HideToTray();
            break;
        case Route::kMinimise: showMinimized(); break;
        case Route::kMaximise: showMaximized(); break;
        case Route::kRestore: showNormal(); break;
        case Route::kLightControlToggle: SetLightControl(!lightControl_); break;
        case Route::kOpenSettings: OpenSettingsWindow(false); break;
        case Route::kSkinPicker: {
            auto* picker = new SkinFrame(this, MainIniPath());
            QString error;
            // A picker that fails to build is deleted here, and nothing is shown.
            if (!picker->Create(GetSkinFolder(), QStringLiteral("skin.ui"), &error)) {
                DebugLine("skin picker: " + error.toStdString());
                delete picker;
                break;
            }
            // Each chosen background is applied to the window root at once.
            connect(picker, &SkinFrame::SkinChanged, this, [this](const SkinChange& change) {
                ApplySkinChange(GetPaintManager().GetRoot(), GetSkinFolder(), change);
            });
            picker->PlaceUnder(sender);
            picker->show();
            picker->activateWindow();
            break;
        }
        case Route::kSelectPreviousEntry:
            if (SelectorStrip* strip = Strip()) strip->SelectPrevious();
            break;
        case Route::kSelectNextEntry:
            if (SelectorStrip* strip = Strip()) strip->SelectNext();
            break;
        case Route::kWindowsDeviceSettings: {
            // The desktop's own keyboard (0) or mouse (1) settings; any other
            // number opens nothing.
            if (target.number == 0 || target.number == 1) {
                const DesktopSettingsPage page =
                    target.number == 0 ? DesktopSettingsPage::kKeyboard : DesktopSettingsPage::kMouse;
                if (!OpenDesktopSettings(page)) {
                    DebugLine("no desktop settings program found");
                    // Said in the window too: a click that does nothing
                    // would look like a fault of this program.
                    if (panelServices_.message) {
                        panelServices_.message(QStringLiteral("system_settings_failed_text"), 1, -1);
                    }
                }
            }
            break;
        }
        // Clicks on profile panel controls go to the panel that holds the sender; outside a panel
        // they are emitted as Unrouted.
        case Route::kProfilePanel:
            if (profile::ui::DeviceProfileUI* panel = ProfilePanelHolding(sender)) {
                panel->OnClick(name);
            } else {
                emit Unrouted(QStringLiteral("click"), name, target.route);
            }
            break;
        default:
            // Every other route goes to a page panel, or is emitted as Unrouted.
            if (!RouteToPanel(target, msg, name)) emit Unrouted(QStringLiteral("click"), name, target.route);
            break;
    }
}

void MainWnd::OnSelectChanged(const dui::TNotifyUI& msg, QWidget* sender, const QString& name, bool selected) {
    const RouteTarget target = RouteSelectChanged(Utf8(name));
    switch (target.route) {
        case Route::kDeviceSelect: {
            // The entry whose option was chosen becomes the strip's selection.
            SelectorStrip* strip = Strip();
            // Only a newly checked option selects. The matching entry is found by comparing each
            // entry's select option with the sender.
            if (!selected || strip == nullptr) break;
            for (size_t i = 0; i < strip->Size(); ++i) {
                controls::DeviceOptionUI* widget = EntryWidget(strip->At(i));
                if (widget && widget->SelectOption() == sender) {
                    strip->ShowEntry(i, true, true);
                    break;
                }
            }
            break;
        }
        case Route::kFunctionTab: {
            if (!selected) break;
            profile::ui::DeviceProfileUI* panel = ProfilePanelHolding(sender);
            // The panel's own device comes first; a tab outside any profile panel acts on the
            // selected device.
            KestrelUSBDevice* device = panel && panel->Device() ? panel->Device() : SelectedDevice();
            // The route's number is taken as the DeviceFunction value.
            if (device) device->ShowFunction(static_cast<DeviceFunction>(target.number));
            if (panel) panel->SelectFunctionTab(target.number);
            break;
        }
        default:
            if (!RouteToPanel(target, msg, name)) emit Unrouted(QStringLiteral("selectchanged"), name, target.route);
            break;
    }
}

// Null when there is no strip or no selection (index -1).
KestrelUSBDevice* MainWnd::SelectedDevice() {
    SelectorStrip* strip = Strip();
    if (strip == nullptr) return nullptr;
    const int index = strip->SelectedIndex();
    if (index < 0) return nullptr;
    return &strip->At(static_cast<size_t>(index)).Device();
}

// Handles the window messages; it returns false only for messages it does not know.
bool MainWnd::HandleMessage(uint message, quintptr wParam, qintptr lParam) {
    switch (message) {
        case message::kInstance: {
            char line[96];
            // The line holds the message and both parameters in hexadecimal; snprintf cuts it to
            // the 96-byte buffer.
            std::snprintf(line, sizeof line, "软件标示 %u，%zx%zx", message, static_cast<size_t>(wParam),
                          static_cast<size_t>(lParam));
            DebugLine(line);
            RaiseWindow();
            return true;
        }
        case message::kLightControlSet:
            // Messages whose wParam is not 1 are swallowed. lParam 0 or 1 sets the state; any
            // other value applies the current state again.
            if (wParam != 1) return true;
            if (lParam == 0 || lParam == 1) {
                SetLightControl(lParam == 1);
            } else {
                ApplyLightControlToDevices();
            }
            return true;
        case message::kSuspend:
            // Suspend clears the process-wide flag and the devices' light-control flags but leaves
            // lightControl_, so resume can apply it again.
            ProcessingEnabled() = false;
            devices_->SetLightControlFlags(false);
            return true;
        case message::kResume:
            ProcessingEnabled() = true;
            ApplyLightControlToDevices();
            return true;
        case message::kLanguageChanged:
            // wParam is the new language's list index. Apply ignores the current index or one out
            // of range, but the tray, the font notice, the pages and the child windows are
            // refreshed anyway.
            if (language_) language_->Apply(static_cast<int>(wParam), GetPaintManager(), this);
            RetranslateTrayMenu();
            batteryTray_->Retranslate();
            ShowFontNotice();
            // Key names and the panels' lists are made in the language.
            for (const DeviceDiscovery::Page& page : Pages()) page.device->RefreshPage();
            if (aboutWindow_) aboutWindow_->SendMessage(message::kLanguageChanged, 0, 0);
            // The settings window gets the index; the about window gets only the notice.
            if (settingsWindow_) settingsWindow_->SendMessage(message::kLanguageChanged, wParam, 0);
            return true;
        case message::kOpenSettingsCentred: OpenSettingsWindow(true); return true;
        case message::kUpdateBadgeCleared: ShowUpdateBadge(false); return true;
        case message::kUpdateBadgeShown: ShowUpdateBadge(true); return true;
        case message::kShowProgress:
            if (QWidget* progress = GetPaintManager().FindControl(QStringLiteral("setting_progress"))) {
                progress->show();
            }
            return true;
        default: break;
    }
    return false;
}

void MainWnd::SetLightControl(bool on) {
    lightControl_ = on;
    // Through the language files, so that a language change re-applies it.
    if (QWidget* status = GetPaintManager().FindControl(QStringLiteral("control_light_status"))) {
        dui::LanguageResources::Instance().SetTextKey(status, on ? QStringLiteral("control_light_text")
                                                                 : QStringLiteral("no_control_light_text"));
    }
    if (trayMenu_) {
        // The tray toggle follows, found by its action name.
        if (QAction* toggle = trayMenu_->findChild<QAction*>(QStringLiteral("control_light"))) toggle->setChecked(on);
    }
    // Other programs are told before the devices take the new state.
    emit LightControlChanged(on);
    ApplyLightControlToDevices();
}

void MainWnd::ApplyLightControlToDevices() {
    devices_->ApplyLightControl(lightControl_);
}

// Shows font_missing_notice when the check finds no installed font for the current language's
// writing system. Without a check, a language or the notice, nothing changes.
void MainWnd::ShowFontNotice() {
    QWidget* notice = GetPaintManager().FindControl(QStringLiteral("font_missing_notice"));
    if (notice == nullptr || !language_ || !fontCheck_) return;
    const QLocale locale = language_->CurrentLocale();
    const bool missing = !fontCheck_(WritingSystemOf(locale));
    // Said once, in the window; the debug line says it for the logs.
    if (missing && notice->isHidden()) DebugLine("no installed font covers " + Utf8(locale.name()));
    notice->setVisible(missing);
}

void MainWnd::RefreshNoDeviceLink() {
    QWidget* notice = GetPaintManager().FindControl(QStringLiteral("No_device_Link"));
    if (notice == nullptr) return;
    // Shown when there is no strip or no entry is shown.
    notice->setVisible(Strip() == nullptr || !Strip()->AnyShown());
}

void MainWnd::RaiseWindow() {
    RefreshNoDeviceLink();
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// Chooses the settings window's DPI from the available area: more than 1500 by 960 pixels gives
// 144, otherwise 96, so 1920x1040 gives 144 and 1366x728 gives 96. It then resizes to the scaled
// size and centres the window. A window that was hidden or minimised before is hidden again.
void MainWnd::FitToMonitor() {
    const bool wasVisible = isVisible() && !isMinimized();
    // The window's own screen, else the primary one; with neither, the DPI stays as it was.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        settingsDpi_ = area.width() > 1500 && area.height() > 960 ? 144 : 96;
    }
    resize(GetPaintManager().Scale(kWindowWidth), GetPaintManager().Scale(kWindowHeight));
    CenterWindow();
    if (!wasVisible) hide();
}

// The INI file under the user's generic config folder; LanguageSettings reads and writes it.
QString MainWnd::SettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Ivra Wireless Manager 1.0/settings.ini"));
}

void MainWnd::ShowAboutWindow() {
    if (aboutWindow_) {
        aboutWindow_->raise();
        return;
    }
    // The about window lives on the stack for its modal loop. aboutWindow_ points to it only while
    // the loop runs, so a second request just raises it.
    AboutWnd about(this);
    QString error;
    if (!about.Create(GetSkinFolder(), QStringLiteral("AboutWnd.ui"), &error)) {
        DebugLine("about window: " + error.toStdString());
        return;
    }
    const auto& updates = catalogue_.UpdateItems();
    // The version label of the last update item, or empty when the catalogue has none.
    about.SetVersionText(updates.empty() ? QString() : QString::fromStdString(updates.back().versionLabel));
    about.CenterWindow();
    aboutWindow_ = &about;
    about.ShowModal();
    aboutWindow_ = nullptr;
}

void MainWnd::CloseChildWindows() {
    if (aboutWindow_) aboutWindow_->Close(0);
    if (settingsWindow_) settingsWindow_->ForceClose();
}

void MainWnd::OpenSettingsWindow(bool centred) {
    // One settings window at a time: a second request raises the one already open.
    if (settingsWindow_) {
        settingsWindow_->raise();
        settingsWindow_->activateWindow();
        return;
    }
    const QDir programFolder = QFileInfo(GetSkinFolder()).dir();
    SetWndServices services;
    // The items whose version is known: the program's, and each present
    // device's from its command channel.
    services.updateRows = updateRows_ ? updateRows_ : [this] {
        std::vector<UpdateItemRow> rows;
        for (const UpdateItemRow& row : devices_->UpdateItems(update::InstalledProgramVersion())) {
            if (row.currentVersion != 0) rows.push_back(row);
        }
        return rows;
    };
    services.http = updateHttp_;
    services.updateBaseUrl = updateBaseUrl_;
    services.limits = updateLimits_;
    services.languageConfig = programFolder.filePath(QStringLiteral("DefaultData/Language.config"));
    services.updateTimeFile = QString::fromStdString((UserDataRoot() / "updatetime.config").string());
    services.confirm = [this](const QString& text) {
        // Messages belong to the settings window while it exists, and to the main window
        // otherwise.
        QWidget* owner = settingsWindow_ ? static_cast<QWidget*>(settingsWindow_.data()) : this;
        // The confirmation is true only when the box returns 1.
        return ShowMessageBox(owner, GetSkinFolder(), QString(), text, settingsDpi_, false, 1) == 1;
    };
    services.tell = [this](const QString& text) {
        QWidget* owner = settingsWindow_ ? static_cast<QWidget*>(settingsWindow_.data()) : this;
        ShowMessageBox(owner, GetSkinFolder(), QString(), text, settingsDpi_, false, 0);
    };
    services.batteryDataRoot = UserDataRoot();
    services.batteryThresholdChanged = [this] { ReloadBatteryThreshold(); };
    auto* window = new SetWnd(std::move(services), this);
    // The window deletes itself when it is closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    if (!window->Create(GetSkinFolder(), QStringLiteral("setwnd.ui"), &error)) {
        DebugLine("settings window: " + error.toStdString());
        // A window that failed to build is deleted before it is ever shown.
        delete window;
        return;
    }
    window->SetDpi(settingsDpi_);
    window->SetMainWindow(this);
    window->SetLanguageIndex(language_ ? language_->CurrentIndex() : 0);
    if (centred) {
        window->CenterWindow();
    } else {
        window->PlaceBeside(this);
    }
    settingsWindow_ = window;
    // Window-modal: it blocks input to the main window while it is open.
    window->setWindowModality(Qt::WindowModal);
    window->show();
    window->activateWindow();
}

SetWnd* MainWnd::SettingsWindow() const {
    return settingsWindow_.data();
}

bool MainWnd::UpdateBadgeShown() const {
    // The badge state is kept as a property on the button, so it reads back whether or not the dot
    // exists.
    QWidget* button = const_cast<MainWnd*>(this)->GetPaintManager().FindControl(QStringLiteral("setbtn"));
    return button != nullptr && button->property("updateBadge").toBool();
}

void MainWnd::ShowUpdateBadge(bool shown) {
    QWidget* button = GetPaintManager().FindControl(QStringLiteral("setbtn"));
    if (button == nullptr) return;
    button->setProperty("updateBadge", shown);
    auto* badge = button->findChild<QLabel*>(QStringLiteral("setbtn_badge"));
    // The dot is made once, the first time it is shown; after that it is only shown or hidden.
    if (badge == nullptr && shown) {
        // A dot in the button's top-right corner.
        badge = new QLabel(button);
        badge->setObjectName(QStringLiteral("setbtn_badge"));
        badge->setFixedSize(8, 8);
        badge->setStyleSheet(QStringLiteral("background-color: #E5484D; border-radius: 4px;"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The position comes from the button's width at creation; the dot does not move if the
        // button is resized later.
        badge->move(button->width() - 10, 2);
    }
    if (badge) badge->setVisible(shown);
}

// Any screen being added or removed, a change of the primary screen, and any geometry, work-area
// or DPI change of every screen (later-added ones included) lead to OnDisplayChanged. Startup
// calls this once.
void MainWnd::WatchDisplayChanges() {
    const auto changed = [this] { OnDisplayChanged(); };
    connect(qApp, &QGuiApplication::screenAdded, this, changed);
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, changed);
    const auto watchScreen = [this, changed](QScreen* screen) {
        if (screen == nullptr) return;
        connect(screen, &QScreen::geometryChanged, this, changed);
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, changed);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, watchScreen);
    // Moved to a screen of another size or resolution: fitted to it.
    if (QWindow* window = windowHandle()) connect(window, &QWindow::screenChanged, this, changed);
}

void MainWnd::OnDisplayChanged() {
    DebugLine("显示器分辨率发生变化");
    // Several changes come together (a screen's size, then its work area):
    // the window is fitted once they settled.
    GetPaintManager().SetTimer(this, kTimerFitToMonitor, 100);
}

void MainWnd::HideToTray() {
    // Without a tray a hidden window could not be brought back, and nothing
    // in the window ends the program: closing it ends the program there.
    if (tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
    } else {
        ExitProgram();
    }
}

// quitting_ is set first so closeEvent accepts the close. Teardown then follows the destructor's
// order: observer, shared lighting, follower, devices. The destructor later finds those pointers
// null.
void MainWnd::ExitProgram() {
    quitting_ = true;
    CloseChildWindows();
    DebugLine(debug::kQuitTest);
    hide();
    devices_->SetObserver(nullptr);
    delete sharedLighting_;
    sharedLighting_ = nullptr;
    delete follower_;
    follower_ = nullptr;
    devices_->CloseDevices();
    if (tray_) tray_->hide();
    QApplication::quit();
}

// Without the quitting flag, a close only hides the window to the tray, or ends the program where
// there is no tray.
void MainWnd::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        event->accept();
        return;
    }
    event->ignore();
    HideToTray();
}

// The battery watch hears every change first. A newly shown entry gets its profile panel prepared,
// and a hidden one closes the settings window.
void MainWnd::OnEntryChanged(const DeviceScheduler& entry, bool shown, bool selected) {
    if (batteryWatch_) batteryWatch_->OnEntryChanged(entry, shown, selected);
    if (shown) PrepareProfilePanel(entry);
    // The settings window lists the devices' versions: a device gone makes
    // the list wrong, so the window closes.
    if (!shown && settingsWindow_) settingsWindow_->ForceClose();
    if (controls::DeviceOptionUI* widget = EntryWidget(entry)) {
        widget->SetVisible(shown);
        if (shown && selected) {
            dui::PaintManager::SelectOption(widget->SelectOption(), true, false);
            if (auto* switcher = GetPaintManager().Find<QStackedWidget>(QStringLiteral("device_switch"))) {
                if (widget->GetPageIndex() >= 0) switcher->setCurrentIndex(widget->GetPageIndex());
            }
        }
    }
    // "Same on all devices" is offered while more than one device is shown.
    size_t shownEntries = 0;
    if (SelectorStrip* strip = Strip()) {
        for (size_t i = 0; i < strip->Size(); ++i) {
            const DeviceScheduler& other = strip->At(i);
            // The changing entry is counted by the shown argument, the others by Shown(). Example:
            // with two entries and one being hidden, the count is 1, so same mode is withdrawn.
            if (&other == &entry ? shown : other.Shown()) ++shownEntries;
        }
    }
    // Withdrawn, every device leaves same mode.
    if (sharedLighting_) sharedLighting_->SetSameModeAllowed(shownEntries > 1);
    for (auto& [pageWidget, page] : pagePanels_) {
        if (page) page->SetSameModeAllowed(shownEntries > 1);
    }
    if (sharedLighting_) ShowSameMode();
    RefreshNoDeviceLink();
}

void MainWnd::OnPowerReading(const KestrelUSBDevice& device, const PowerStatus& status) {
    if (batteryWatch_) batteryWatch_->OnPowerReading(device, status);
}

// The old notifier is deleted before the tray is handed the new one.
void MainWnd::SetNotificationBus(const QDBusConnection& bus) {
    delete notifier_;
    notifier_ = new dbus::DesktopNotifier(bus, this);
    batteryTray_->SetNotifier(notifier_);
}

void MainWnd::ReloadBatteryThreshold() {
    if (batteryWatch_) batteryWatch_->ReloadThreshold();
}

void MainWnd::OnNoDeviceNotice(bool shown) {
    if (QWidget* notice = GetPaintManager().FindControl(QStringLiteral("No_device_Link"))) {
        notice->setVisible(shown);
    }
}

void MainWnd::OnRaiseRequested() {
    RaiseWindow();
}

void MainWnd::OnAccessDenied(const DeviceSlot& candidate) {
    char line[160];
    // The line holds the vendor and product ids as four hex digits each and the device path. With
    // a tray, a translated message is shown too.
    std::snprintf(line, sizeof line,
                  "no access to the device %04x:%04x (%s): install the udev rule "
                  "70-ivra-wireless-manager.rules",
                  candidate.vendorId, candidate.productId, candidate.path.c_str());
    DebugLine(line);
    if (tray_) {
        tray_->showMessage(QString::fromUtf8(kProductName),
                           dui::LanguageResources::Instance().Text(QStringLiteral("access_denied_text")));
    }
}

}  // namespace ivra::shell
