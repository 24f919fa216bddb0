// The main window: owns the skin's control tree, the tray icon, the device
// model (pages, selector entries, scan thread), and routes every
// notification and message to the part of the program that handles it.
// Closing it hides it to the tray, and the tray menu's "exit" ends the
// program; where the desktop has no tray, closing it ends the program.
#pragma once

#include <QDBusConnection>
#include <QPointer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "discovery/DeviceCatalogue.h"
#include "services/DeviceService.h"
#include "services/GameLightEvents.h"
#include "models/lighting/CompanionSources.h"
#include "services/DeviceDiscoveryObserver.h"
#include "shell/FontCoverage.h"
#include "shell/LanguageSettings.h"
#include "shell/NotificationRoutes.h"
#include "shell/QtOwnerThread.h"
#include "shell/QtTimerService.h"
#include "dui/WindowImplBase.h"
#include "models/keys/InputSource.h"
#include "models/programs/ProgramWatch.h"
#include "models/update/HttpClient.h"
#include "panels/PageServices.h"

class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace ivra::controls {
class DeviceOptionUI;
}

namespace ivra {
class BatteryWatch;
}

namespace ivra::dbus {
class DesktopNotifier;
}

namespace ivra::shell {
class AboutWnd;
class AudioEventWatch;
class ProfileFollower;
class BatteryTray;
class SetWnd;
class SharedLighting;
}  // namespace ivra::shell

namespace ivra::profile::ui {
class DeviceProfileUI;
}

namespace ivra::panels {
class PageContext;
}

namespace ivra::shell {

class MainWnd : public dui::WindowImplBase, public IDeviceDiscoveryObserver {
    Q_OBJECT
public:
    MainWnd(IHidBackend& backend, const DeviceCatalogue& catalogue);
    ~MainWnd() override;
    // The sound system the headsets' audio parts work through (null: none);
    // set before Create. Its events (a level changed by another program, a
    // sound card gone or back) show on the pages at once.
    void SetAudioBackend(IAudioPropertyBackend* audio);
    // A game's light event (the D-Bus GameEvent, action 0..2, effect 0..255)
    // on the selected device, restored five seconds after the last one.
    void GameLightEvent(int action, int effect) { gameLights_->OnEvent(action, effect); }
    // Music and screen-colour data from outside (D-Bus CompanionData), for
    // the first keyboard's music and screen-colour effects; dropped while it
    // is away.
    void FeedSoundFrame(const light::SoundFrame& frame);
    void FeedScreenColour(const light::ScreenColour& colour);
    // Where the window's own music and screen-colour capture comes from;
    // without them only companion programs feed those effects. Set before
    // Create.
    using SoundSourceFactory = std::function<std::unique_ptr<light::ISoundFrameSource>()>;
    using ScreenSourceFactory = std::function<std::unique_ptr<light::IScreenColourSource>()>;
    void SetLightSources(SoundSourceFactory sound, ScreenSourceFactory screen) {
        soundSource_ = std::move(sound);
        screenSource_ = std::move(screen);
    }
    // The lighting across the devices (same mode, music and screen data);
    // null before the window is initialised.
    SharedLighting* CrossDeviceLighting() const { return sharedLighting_; }

    QString GetWindowClassName() const override { return QStringLiteral("MainWnd"); }
    void InitWindow() override;
    QWidget* CreateControl(const QString& className, QWidget* parent) override;
    void Notify(dui::TNotifyUI& msg) override;
    bool HandleMessage(uint message, quintptr wParam, qintptr lParam) override;

    // Brings the window forward: shown, restored, raised. Best effort on
    // Wayland, where a program may not take the focus.
    void RaiseWindow();
    // Restores the window's size (1000 x 640 at 96 DPI) and centres it.
    void FitToMonitor();
    void RefreshNoDeviceLink();
    // Opens the about window unless it is open already.
    void ShowAboutWindow();
    // Closes the settings and about windows.
    void CloseChildWindows();
    // Opens the settings window beside the window (or centred) unless it is
    // open already.
    void OpenSettingsWindow(bool centred);
    SetWnd* SettingsWindow() const;
    // Where update checks go: the HTTP client (outlives the window) and the
    // service's base URL; without them the settings window asks nothing.
    void SetUpdateService(update::IHttpClient* http, std::string baseUrl, update::HttpLimits limits = {}) {
        updateHttp_ = http;
        updateBaseUrl_ = std::move(baseUrl);
        updateLimits_ = limits;
    }
    // The update items the settings window lists (those whose installed
    // version is known); by default the catalogue's rows with a version.
    void SetUpdateRows(std::function<std::vector<UpdateItemRow>()> rows) { updateRows_ = std::move(rows); }
    // Whether "setbtn" shows the badge of a found update.
    bool UpdateBadgeShown() const;
    // How the program in use is watched for linked profiles (by default the
    // session's own watch); set before the window is initialised.
    void SetProgramWatchFactory(std::function<std::unique_ptr<IProgramWatch>()> factory) {
        programWatchFactory_ = std::move(factory);
    }
    // Profiles that follow the program in use; null before the window is
    // initialised.
    ProfileFollower* Follower() const { return follower_; }
    // Makes the kind's profile named `name` current and applies it (D-Bus);
    // false with the reason.
    bool ActivateProfileByName(const std::string& kindName, const std::string& name, std::string& error);
    // Starts in the tray (the window hidden) where there is a tray.
    void SetStartHidden(bool hidden) { startHidden_ = hidden; }
    // Stops the device threads; the program then quits.
    void ExitProgram();
    // A tray menu command: "show", "control_light", "about", "exit".
    void OnMenuCommand(const QString& name);
    // The tray menu (also where no tray is, for tests).
    QMenu* TrayMenu() const;

    bool LightControl() const { return lightControl_; }
    void SetLightControl(bool on);
    int SettingsDpi() const { return settingsDpi_; }
    // The selector strip of the device entries; null before the devices are
    // built and after they are closed.
    SelectorStrip* Strip() { return devices_->Strip(); }
    // The device pages, in option-row order; empty while there are none.
    const std::vector<DeviceDiscovery::Page>& Pages() const { return devices_->Pages(); }
    LanguageSettings* Language() { return language_.get(); }
    // The language (its id in Language.config) the window starts in instead
    // of the stored one, without storing it (set before the window is
    // created; --language and IVRA_LANGUAGE). An id the list lacks is
    // ignored with a debug line.
    void SetStartLanguage(int languageId) { startLanguage_ = languageId; }
    // Whether a font can show a writing system; the window says so when the
    // chosen language has none. Tests replace the installed fonts' check.
    void SetFontCheck(FontCheck check) { fontCheck_ = std::move(check); }
    // Where settings.ini lives: $XDG_CONFIG_HOME/Ivra Wireless Manager 1.0/.
    static QString SettingsFile();
    // The profile panel of a device's page; none when the page has no panel.
    profile::ui::DeviceProfileUI* ProfilePanelOf(const KestrelUSBDevice& device) const;
    // The profile panel that holds `control`; none when no panel does.
    profile::ui::DeviceProfileUI* ProfilePanelHolding(const QWidget* control) const;
    // The panels of the device page that holds `control`; none outside the pages.
    panels::PageContext* PageHolding(const QWidget* control) const;
    // The panels of a device's page; none before the device is bound.
    panels::PageContext* PagePanelsOf(const KestrelUSBDevice& device) const;
    // Every page with a sound part reads the sound system again and shows it.
    void RereadAudio();
    // What the pages' panels borrow from the window (messages, file
    // dialogs, input sources, the recording lock); tests replace parts of
    // it before the window is initialised.
    panels::PageServices& PanelServices() { return panelServices_; }

    // The batteries shown in the tray and told about when low; their levels
    // for D-Bus (LevelsChanged). The notices go to the session bus's
    // notification server unless another bus is set (tests).
    BatteryTray* Batteries() const { return batteryTray_; }
    void SetNotificationBus(const QDBusConnection& bus);
    // The stored low-battery threshold changed (the settings window).
    void ReloadBatteryThreshold();

    // Cleared while the system sleeps: hook and game messages are dropped.
    static std::atomic<bool>& ProcessingEnabled();

    // IDeviceDiscoveryObserver
    void OnEntryChanged(const DeviceScheduler& entry, bool shown, bool selected) override;
    void OnSynchronised(const DeviceScheduler& entry) override;
    void OnSlotReleased(int index, const DeviceSlot& slot) override;
    void OnNoDeviceNotice(bool shown) override;
    void OnRaiseRequested() override;
    void OnAccessDenied(const DeviceSlot& candidate) override;
    void OnPowerReading(const KestrelUSBDevice& device, const PowerStatus& status) override;

signals:
    // The program's light-control state, for other programs (D-Bus).
    void LightControlChanged(bool on);
    // A kind's current profile changed (for other programs).
    void ProfileChanged(const QString& kind, const QString& name);
    // Routed to a part that is not built into this window yet.
    void Unrouted(const QString& type, const QString& control, Route route);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Builds a device page from its skin file into "device_switch", its
    // selector entry into "device_select_layout", and the page's view.
    std::unique_ptr<IDeviceView> BuildPage(const DeviceOptionRow& option, const DevicePageRow& page);
    // Indexes, decorates and translates controls built after the page (a
    // function panel built when first shown).
    void AdoptLateControls(QWidget* content);
    // Shows "font_missing_notice" while no font covers the language shown.
    void ShowFontNotice();
    void ShowUpdateBadge(bool shown);
    // The screens or their resolution changed: the window is fitted again
    // (once the changes settled).
    void WatchDisplayChanges();
    void OnDisplayChanged();
    controls::DeviceOptionUI* EntryWidget(const DeviceScheduler& entry);
    void OnWindowInit();
    void OnClick(const dui::TNotifyUI& msg, QWidget* sender, const QString& name);
    void OnSelectChanged(const dui::TNotifyUI& msg, QWidget* sender, const QString& name, bool selected);
    void HideToTray();
    void ApplyLightControlToDevices();
    void CreateTray();
    // The tray menu's items from the skin's menu file, in its language.
    QMenu* BuildTrayMenu();
    void RetranslateTrayMenu();
    KestrelUSBDevice* SelectedDevice();
    // Notes the profile panel of a page that was just built; the panel, and
    // the kind's data folder with its first profile, are made when a device
    // of the kind is present (PrepareProfilePanel), so a page whose device
    // never comes leaves no folder behind.
    void BuildProfilePanel(const DeviceOptionRow& option, QWidget* pageWidget);
    void PrepareProfilePanel(const DeviceScheduler& entry);
    // Gives each profile panel and each page's panels the device of its page.
    void BindProfilePanels();
    // Hands a notification to the page panel its route names; false when
    // no panel of the sender's page takes it.
    bool RouteToPanel(const RouteTarget& target, const dui::TNotifyUI& msg, const QString& name);
    void SetUpPanelServices();
    // Same mode from a lighting panel: on from `source`, or off.
    void ToggleSameMode(KestrelUSBDevice& source);
    // The selector entries' synchro marks and the panels' same-mode buttons
    // as same mode stands now.
    void ShowSameMode();
    void ShowFeedStatus();
    void LockForRecording(bool recording);
    int ShowProfileMessage(const QString& textKey, int buttons, int number);

    IHidBackend& backend_;
    const DeviceCatalogue& catalogue_;
    QtOwnerThread owner_;
    QtTimerService timers_;
    std::unique_ptr<DeviceService> devices_;
    AudioEventWatch* audioWatch_ = nullptr;  // a child of the window
    std::unique_ptr<GameLightEvents> gameLights_;
    SharedLighting* sharedLighting_ = nullptr;  // a child of the window, made with the pages
    ProfileFollower* follower_ = nullptr;       // a child of the window, made when it is initialised
    std::function<std::unique_ptr<IProgramWatch>()> programWatchFactory_;
    SoundSourceFactory soundSource_;
    ScreenSourceFactory screenSource_;
    std::unique_ptr<LanguageSettings> language_;
    std::optional<int> startLanguage_;
    FontCheck fontCheck_ = InstalledFontsCover;
    QPointer<QSystemTrayIcon> tray_;
    dbus::DesktopNotifier* notifier_ = nullptr;  // a child of the window
    BatteryTray* batteryTray_ = nullptr;         // a child of the window
    std::unique_ptr<BatteryWatch> batteryWatch_;
    QPointer<QMenu> trayMenu_;
    QPointer<AboutWnd> aboutWindow_;
    QPointer<SetWnd> settingsWindow_;
    update::IHttpClient* updateHttp_ = nullptr;
    std::string updateBaseUrl_;
    update::HttpLimits updateLimits_;
    std::function<std::vector<UpdateItemRow>()> updateRows_;
    bool startHidden_ = false;
    std::map<int, QPointer<controls::DeviceOptionUI>> entryWidgets_;                  // by option row
    std::map<const QWidget*, QPointer<profile::ui::DeviceProfileUI>> profilePanels_;  // by page widget
    std::map<QWidget*, const DeviceOptionRow*> unpreparedProfilePanels_;              // by panel widget
    std::map<const QWidget*, QPointer<panels::PageContext>> pagePanels_;              // by page widget
    panels::PageServices panelServices_;
    // Made when a panel first asks for them.
    std::vector<std::unique_ptr<IInputSource>> inputSources_;
    bool lightControl_ = true;
    bool quitting_ = false;
    bool initialised_ = false;
    int settingsDpi_ = 96;
};

}  // namespace ivra::shell
