// The settings window: the interface language, the start with the desktop,
// the low-battery threshold, and the update check of the program and the connected devices. When it
// opens it lists the update items, asks the update service about each on a
// thread of its own (UpdateCheckThread) and shows the answers row by row;
// rows with an update can be ticked and confirmed, which shows each row's
// download page (https only) to the user and opens it in the browser. This
// program never downloads or runs an update itself.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/DeviceCatalogue.h"
#include "dui/WindowImplBase.h"
#include "models/update/HttpClient.h"
#include "shell/UpdateListState.h"

class QComboBox;
class QSpinBox;
class QStackedWidget;

namespace ivra::controls {
class UpdateInfoListItemUI;
}

namespace ivra::shell {

class UpdateCheckThread;

// What the window borrows from the program; tests replace any part.
struct SetWndServices {
    // The update items whose installed version is known, in table order.
    std::function<std::vector<UpdateItemRow>()> updateRows;
    // The HTTP client the checks go through (outlives the window); null or
    // an empty base URL: no update service, nothing is asked.
    update::IHttpClient* http = nullptr;
    std::string updateBaseUrl;
    update::HttpLimits limits;
    QString languageConfig;  // DefaultData/Language.config
    QString updateTimeFile;  // updatetime.config in the user's data folder
    // Asks the user to confirm `text`; true when confirmed.
    std::function<bool(const QString& text)> confirm;
    // Tells the user `text`.
    std::function<void(const QString& text)> tell;
    // Opens a page in the desktop's browser; false when that failed.
    std::function<bool(const QUrl& url)> openUrl;
    QString autostartProgram;  // what the autostart entry starts; empty: this program
    // Where the low-battery threshold is stored (the per-user data root);
    // empty: the threshold row is hidden.
    std::filesystem::path batteryDataRoot;
    // Told after a new threshold was stored.
    std::function<void()> batteryThresholdChanged;
};

class SetWnd final : public dui::WindowImplBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 630;
    static constexpr int kHeight = 500;

    explicit SetWnd(SetWndServices services, QWidget* owner = nullptr);
    ~SetWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("SetWnd"); }
    void InitWindow() override;
    void Notify(dui::TNotifyUI& msg) override;
    bool HandleMessage(uint message, quintptr wParam, qintptr lParam) override;

    // Receives the language choice (0x0C11) and the update badge messages.
    void SetMainWindow(dui::WindowImplBase* mainWindow) { mainWindow_ = mainWindow; }
    // The language shown in the combo; before the window initialises.
    void SetLanguageIndex(int index) { languageIndex_ = index; }
    int LanguageIndex() const { return languageIndex_; }

    // One of the DPIs 48, 72, 96, 120, 144, 168 or 192; any other value
    // writes "SET_WND DPI SET ERROR" and applies 96.
    void SetDpi(int dpi);
    int Dpi() const { return dpi_; }

    // Places the window beside `mainWindow` (its right edge 30 left of the
    // main window's, its top 60 below), or centred on the screen.
    void PlaceBeside(const QWidget* mainWindow);

    CheckState GetCheckState() const { return checkState_; }
    std::vector<controls::UpdateInfoListItemUI*> ListRows() const;
    const UpdateListState* List() const { return list_.get(); }
    QString LastCheckDate() const { return lastCheckDate_; }
    bool Checking() const;

    // Closes the window whatever its rows wait for (the main window going,
    // the device list changing).
    void ForceClose();

signals:
    void Closed();
    // The check ended (tests wait for it).
    void CheckFinished();

protected:
    // The window's own close ("closebtn", "laterbtn") is refused while a
    // row is being added or waits for, or is in, a download step; the window
    // manager's close and ForceClose are not.
    void closeEvent(QCloseEvent* event) override;

private:
    void StartUpdateCheck();
    void FillLanguageCombo();
    void SetCheckState(CheckState state);
    void AddRow(const UpdateListEntry& entry);
    void ShowRow(size_t index, const UpdateListEntry& entry);
    void OnRowChecked(int index, const update::UpdateReply& reply);
    void OnCheckFinished();
    void ShowUpdateButton();
    void ConfirmSelected();
    // Shows `url` to the user and opens it; false when refused or declined.
    bool OpenDownloadPage(const QString& name, const QString& url);
    void SetAutostart(bool on);
    // The low-battery threshold row: shows the stored value, stores a new one.
    void ShowBatteryThreshold();
    void StoreBatteryThreshold(int percent);
    void StopChecks();
    void CloseNow();
    void FollowZoomState();

    SetWndServices services_;
    QPointer<dui::WindowImplBase> mainWindow_;
    std::unique_ptr<UpdateListState> list_;
    UpdateCheckThread* checkThread_ = nullptr;  // a child of the window
    QWidget* listLayout_ = nullptr;             // "device_update_list_info"
    QComboBox* languageCombo_ = nullptr;
    QStackedWidget* updatePages_ = nullptr;
    QSpinBox* batteryThreshold_ = nullptr;  // "battery_threshold_spin"
    CheckState checkState_ = CheckState::kChecking;
    QString lastCheckDate_;
    int languageIndex_ = -1;
    int dpi_ = 96;
    bool forceClose_ = false;
    bool started_ = false;
};

}  // namespace ivra::shell
