/*
 * Runs the settings window: language choice, autostart, the battery notice threshold and the
 * update check list. The check starts on the window's init notification: rows come from the
 * services, one list row is built per entry, and a check thread reports each row and the end,
 * after which the updatable rows get their ticks enabled. Confirming opens each ticked row's https
 * download page once the user agrees and marks those rows to wait for their download; while any
 * row waits, the window's own buttons cannot close it. The constructor fills missing callbacks, so
 * openUrl, confirm and tell are later called without checks.
 */
#include "shell/SetWnd.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>

#include "base/DebugOutput.h"
#include "controls/CircleProgressUI.h"
#include "controls/SkinDecorator.h"
#include "controls/UpdateInfoListItemUI.h"
#include "dui/DialogBuilder.h"
#include "dui/LanguageResources.h"
#include "models/power/BatteryAlarm.h"
#include "models/power/BatteryThresholdFile.h"
#include "shell/AutostartEntry.h"
#include "shell/DialogAccessible.h"
#include "shell/LanguageSettings.h"
#include "shell/UpdateCheckThread.h"
#include "shell/UpdateTimeFile.h"
#include "shell/WindowMessages.h"

namespace ivra::shell {
namespace {

// The settings window waits this long at most for another program's hold
// of the data root's lock.
constexpr std::chrono::milliseconds kThresholdLockWait{1000};

const char* const kRowSkin = "XML\\CustomControlXML\\device_Update_list_item.xml";

// Only these seven values are accepted; SetDpi turns anything else into 96.
bool IsSupportedDpi(int dpi) {
    for (int supported : {48, 72, 96, 120, 144, 168, 192}) {
        if (dpi == supported) return true;
    }
    return false;
}

QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

QString Utf8(const std::string& text) {
    // Converts with an explicit length, so every byte of the string is read as UTF-8, embedded
    // nulls included.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SetWnd::SetWnd(SetWndServices services, QWidget* owner) : WindowImplBase(owner), services_(std::move(services)) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("SetWnd"));
    InstallDialogAccessibility();
    // Defaults: the desktop's own opener for links, a confirm that always declines, so no download
    // page opens without a confirm callback, and messages that go only to the debug output.
    if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!services_.confirm) services_.confirm = [](const QString&) { return false; };
    if (!services_.tell) services_.tell = [](const QString& text) { DebugLine("settings: " + text.toStdString()); };
}

SetWnd::~SetWnd() {
    StopChecks();
}

// Controls are looked up once here and kept; any may be absent from the skin, so later code tests
// each for null.
void SetWnd::InitWindow() {
    controls::DecorateSkin(this, GetSkinFolder());
    dui::LanguageResources::Instance().ReloadText(this);
    dui::LanguageResources::Instance().SetAccessibleKey(this, QStringLiteral("SetWndTitleText"));
    dui::PaintManager& pm = GetPaintManager();
    listLayout_ = pm.FindControl(QStringLiteral("device_update_list_info"));
    languageCombo_ = pm.Find<QComboBox>(QStringLiteral("Language_combox_info"));
    updatePages_ = pm.Find<QStackedWidget>(QStringLiteral("get_update_tab_layout"));
    // The list lies on the window's own background.
    if (auto* scroll = pm.Find<QScrollArea>(QStringLiteral("update_list_scroll"))) {
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                             "{ background: transparent; }"));
    }
    if (auto* autostart = pm.Find<QAbstractButton>(QStringLiteral("autostart_btn"))) {
        // Blocking signals keeps showing the stored state from looking like a user's toggle that
        // would write the entry back.
        const QSignalBlocker quiet(autostart);
        autostart->setChecked(AutostartEntry(services_.autostartProgram).Enabled());
    }
    batteryThreshold_ = pm.Find<QSpinBox>(QStringLiteral("battery_threshold_spin"));
    ShowBatteryThreshold();
    // The fixed design size is scaled by the paint manager's DPI.
    resize(GetPaintManager().Scale(kWidth), GetPaintManager().Scale(kHeight));
    FollowZoomState();
}

// Called once, when the window initialises.
void SetWnd::ShowBatteryThreshold() {
    // With no battery data root, the label and spin box are hidden and nothing is read or stored.
    if (batteryThreshold_ == nullptr) return;
    if (services_.batteryDataRoot.empty()) {
        if (QWidget* row = GetPaintManager().FindControl(QStringLiteral("set_battery_threshold_label"))) row->hide();
        batteryThreshold_->hide();
        return;
    }
    // Signals stay blocked while the range and stored value are set, and valueChanged is connected
    // only afterwards, so showing the stored value never writes it back.
    const QSignalBlocker quiet(batteryThreshold_);
    batteryThreshold_->setRange(0, power::kMaxThreshold);
    batteryThreshold_->setSuffix(QStringLiteral(" %"));
    // 0 turns the notices off, and says so.
    batteryThreshold_->setSpecialValueText(Text("set_battery_threshold_off_text"));
    // A typed value is stored when the entry is done, not per keystroke.
    batteryThreshold_->setKeyboardTracking(false);
    batteryThreshold_->setValue(power::ReadThreshold(services_.batteryDataRoot).threshold);
    connect(batteryThreshold_, &QSpinBox::valueChanged, this, &SetWnd::StoreBatteryThreshold);
}

void SetWnd::StoreBatteryThreshold(int percent) {
    // The write waits up to one second for another program's lock on the data root; on failure,
    // error holds the reason.
    const power::ThresholdWrite write = power::WriteThreshold(services_.batteryDataRoot, percent, kThresholdLockWait);
    if (!write.ok) {
        // The row goes back to what is stored, and the user learns why.
        services_.tell(Text("set_battery_threshold_failed_text").arg(Utf8(write.error)));
        const QSignalBlocker quiet(batteryThreshold_);
        batteryThreshold_->setValue(power::ReadThreshold(services_.batteryDataRoot).threshold);
        return;
    }
    // Only a value that was stored is reported onward.
    if (services_.batteryThresholdChanged) services_.batteryThresholdChanged();
}

void SetWnd::SetDpi(int dpi) {
    // A repeat of the current value does nothing. An unsupported one is logged and replaced by 96:
    // 100 becomes 96, after which another request for 96 returns here at once.
    if (dpi == dpi_) return;
    if (!IsSupportedDpi(dpi)) {
        DebugLine("SET_WND DPI SET ERROR");
        dpi = 96;
    }
    dpi_ = dpi;
    GetPaintManager().SetDPI(dpi);
    resize(GetPaintManager().Scale(kWidth), GetPaintManager().Scale(kHeight));
}

void SetWnd::PlaceBeside(const QWidget* mainWindow) {
    // The window is centred when there is no visible, unminimised main window.
    if (mainWindow == nullptr || !mainWindow->isVisible() || mainWindow->isMinimized()) {
        CenterWindow();
        return;
    }
    const QRect main = mainWindow->frameGeometry();
    const dui::PaintManager& pm = GetPaintManager();
    // The right edge sits 30 scaled pixels inside the frame's right edge, the top 60 below the
    // frame's top. At scale 1, a frame spanning x 100 to 899 and a 300-wide window give x = 899 -
    // 30 - 300 + 1 = 570, so the window ends at 869.
    move(main.right() - pm.Scale(30) - width() + 1, main.top() + pm.Scale(60));
}

bool SetWnd::Checking() const {
    return checkState_ == CheckState::kChecking;
}

void SetWnd::Notify(dui::TNotifyUI& msg) {
    const QString name = dui::ControlName(msg.sender);
    if (msg.type == QLatin1String("windowinit")) {
        // StartUpdateCheck returns at once on any call after the first.
        StartUpdateCheck();
    } else if (msg.type == QLatin1String("click")) {
        // The later button closes like the close button, so it too is held back while a row waits
        // for its download.
        if (name == QLatin1String("closebtn") || name == QLatin1String("laterbtn")) {
            CloseNow();
        } else if (name == QLatin1String("minbtn")) {
            showMinimized();
        } else if (name == QLatin1String("maxbtn")) {
            showMaximized();
        } else if (name == QLatin1String("restorebtn")) {
            showNormal();
        } else if (name == QLatin1String("set_in_update_wnd_btn")) {
            // The hint is hidden and the window goes back to its design size.
            if (QWidget* hint = GetPaintManager().FindControl(QStringLiteral("update_tishi_layout"))) hint->hide();
            resize(GetPaintManager().Scale(kWidth), GetPaintManager().Scale(kHeight));
        } else if (name == QLatin1String("update_fw_and_ap")) {
            if (updatePages_) updatePages_->setCurrentIndex(1);
        } else if (name == QLatin1String("update_back_btn")) {
            if (updatePages_) updatePages_->setCurrentIndex(0);
        } else if (name == QLatin1String("update_OK_btn")) {
            ConfirmSelected();
        }
        // After every click, the max and restore buttons are set to match the zoom state.
        FollowZoomState();
    } else if (msg.type == QLatin1String("selectchanged")) {
        if (name == QLatin1String("check_name_select")) {
            ShowUpdateButton();
        } else if (name == QLatin1String("autostart_btn")) {
            // A nonzero wParam turns autostart on.
            SetAutostart(msg.wParam != 0);
        }
    } else if (msg.type == QLatin1String("itemselect") && msg.sender == languageCombo_) {
        // The main window applies it (the current language again changes
        // nothing there) and has every open window translate itself.
        if (mainWindow_) {
            // The index is kept so a refill of the combo shows this choice again; with no main
            // window the choice is dropped.
            languageIndex_ = static_cast<int>(msg.wParam);
            mainWindow_->SendMessage(message::kLanguageChanged, msg.wParam, 0);
        }
    }
}

bool SetWnd::HandleMessage(uint message, quintptr, qintptr) {
    // Only the language change message is handled here; any other returns false.
    if (message != message::kLanguageChanged) return false;
    dui::LanguageResources::Instance().ReloadText(this);
    // The spin box's special text is set in code, not by a text key, so reloading the window's
    // texts alone would leave it in the old language.
    if (batteryThreshold_ != nullptr) batteryThreshold_->setSpecialValueText(Text("set_battery_threshold_off_text"));
    // The composed "up to date" text is built again in the new language.
    if (checkState_ == CheckState::kUpToDate) SetCheckState(CheckState::kUpToDate);
    update();
    return true;
}

void SetWnd::FillLanguageCombo() {
    if (languageCombo_ == nullptr) return;
    // The combo's signals are blocked while it is refilled, so filling it sends no item selection.
    const QSignalBlocker quiet(languageCombo_);
    languageCombo_->clear();
    for (const LanguageEntry& language : LoadLanguageConfig(services_.languageConfig)) {
        languageCombo_->addItem(dui::LanguageResources::Instance().Text(language.textKey));
        languageCombo_->setItemData(languageCombo_->count() - 1, language.textKey,
                                    dui::LanguageResources::kItemTextKeyRole);
    }
    // A stored index outside the new list is ignored, and the combo stays on its first item.
    if (languageIndex_ >= 0 && languageIndex_ < languageCombo_->count()) {
        languageCombo_->setCurrentIndex(languageIndex_);
    }
}

void SetWnd::StartUpdateCheck() {
    // Runs once per window, and only then is the language combo filled.
    if (started_) return;
    started_ = true;
    FillLanguageCombo();
    // The date read here is shown after the up-to-date text.
    lastCheckDate_ = UpdateTimeFile(services_.updateTimeFile).ReadOrInit();

    list_ =
        std::make_unique<UpdateListState>(services_.updateRows ? services_.updateRows() : std::vector<UpdateItemRow>{});
    SetCheckState(CheckState::kChecking);
    for (const UpdateListEntry& entry : list_->Entries()) AddRow(entry);

    // Without an update service nothing is asked, and the window says so.
    if (services_.http == nullptr || services_.updateBaseUrl.empty()) {
        SetCheckState(CheckState::kNoService);
        emit CheckFinished();
        return;
    }
    // The thread is a child of the window, and its signals come back to OnRowChecked for each row
    // and to OnCheckFinished at the end.
    checkThread_ = new UpdateCheckThread(*services_.http, services_.updateBaseUrl, services_.limits, this);
    connect(checkThread_, &UpdateCheckThread::RowChecked, this, &SetWnd::OnRowChecked);
    connect(checkThread_, &UpdateCheckThread::Finished, this, &SetWnd::OnCheckFinished);
    checkThread_->Start(list_->Rows());
}

void SetWnd::AddRow(const UpdateListEntry& entry) {
    if (listLayout_ == nullptr || listLayout_->layout() == nullptr) return;
    dui::DialogBuilder builder(GetSkinFolder(), this);
    QString error;
    auto* row =
        qobject_cast<controls::UpdateInfoListItemUI*>(builder.Create(QString::fromLatin1(kRowSkin), nullptr, &error));
    if (row == nullptr) {
        // When a row cannot be built from its skin, the reason is logged and the entry is shown
        // without a row.
        DebugLine("update list row: " + error.toStdString());
        return;
    }
    // Before the closing stretch of the list.
    auto* layout = qobject_cast<QBoxLayout*>(listLayout_->layout());
    // The last item of a box layout is taken as the closing stretch: with three items the row goes
    // in at index 2, and an empty layout takes it at 0.
    const int at = layout != nullptr ? std::max(0, layout->count() - 1) : 0;
    if (layout != nullptr) {
        layout->insertWidget(at, row);
    } else {
        listLayout_->layout()->addWidget(row);
    }
    GetPaintManager().AddControls(row);
    controls::DecorateSkin(row, GetSkinFolder());
    dui::LanguageResources::Instance().ReloadText(row);
    row->SetItemName(Utf8(entry.name));
    row->SetVersions(Utf8(entry.currentVersionText), Utf8(entry.latestVersionText));
    row->SetStatus(static_cast<int>(entry.status));
    row->SetDownloadUrl(Utf8(entry.downloadUrl));
    // The tick stays disabled until OnCheckFinished decides which rows can be updated.
    if (QAbstractButton* check = row->Check()) check->setEnabled(false);
}

std::vector<controls::UpdateInfoListItemUI*> SetWnd::ListRows() const {
    std::vector<controls::UpdateInfoListItemUI*> rows;
    if (listLayout_ == nullptr || listLayout_->layout() == nullptr) return rows;
    for (int i = 0; i < listLayout_->layout()->count(); ++i) {
        // Only widgets of the row type count, in layout order; the stretch and any other widget
        // are skipped, so the i-th entry is the i-th row shown.
        if (auto* row = qobject_cast<controls::UpdateInfoListItemUI*>(listLayout_->layout()->itemAt(i)->widget())) {
            rows.push_back(row);
        }
    }
    return rows;
}

void SetWnd::ShowRow(size_t index, const UpdateListEntry& entry) {
    const std::vector<controls::UpdateInfoListItemUI*> rows = ListRows();
    // An index past the rows shown is ignored.
    if (index >= rows.size()) return;
    controls::UpdateInfoListItemUI* row = rows[index];
    row->SetItemName(Utf8(entry.name));
    row->SetVersions(Utf8(entry.currentVersionText), Utf8(entry.latestVersionText));
    row->SetStatus(static_cast<int>(entry.status));
    row->SetDownloadUrl(Utf8(entry.downloadUrl));
    if (QAbstractButton* check = row->Check()) check->setEnabled(false);
}

void SetWnd::OnRowChecked(int index, const update::UpdateReply& reply) {
    if (!list_ || index < 0) return;
    // The list state turns the reply into the row's new entry; the update time file is written
    // again after every reply, not only at the end.
    ShowRow(static_cast<size_t>(index), list_->ApplyReply(static_cast<size_t>(index), reply));
    UpdateTimeFile(services_.updateTimeFile).Write();
}

void SetWnd::OnCheckFinished() {
    if (!list_) return;
    const std::vector<controls::UpdateInfoListItemUI*> rows = ListRows();
    for (controls::UpdateInfoListItemUI* row : rows) {
        QAbstractButton* check = row->Check();
        if (check == nullptr) continue;
        const auto status = static_cast<UpdateRowStatus>(row->Status());
        // Every status except up to date and adding gets an enabled box that starts out ticked.
        if (status != UpdateRowStatus::kUpToDate && status != UpdateRowStatus::kAdding) {
            // An offered update is chosen at first; the user may untick it.
            check->setEnabled(true);
            dui::PaintManager::SelectOption(check, true, true);
        } else {
            check->setEnabled(false);
        }
    }
    // The update button follows the new ticks before the overall result replaces the checking
    // state.
    ShowUpdateButton();
    SetCheckState(list_->Result());
    emit CheckFinished();
}

void SetWnd::ShowUpdateButton() {
    bool ticked = false;
    // The button shows and works only while at least one row is ticked.
    for (controls::UpdateInfoListItemUI* row : ListRows()) ticked = ticked || row->Ticked();
    if (QWidget* button = GetPaintManager().FindControl(QStringLiteral("update_fw_and_ap"))) {
        button->setEnabled(ticked);
        button->setVisible(ticked);
    }
}

void SetWnd::SetCheckState(CheckState state) {
    checkState_ = state;
    dui::PaintManager& pm = GetPaintManager();
    auto* ring = pm.Find<controls::CircleProgressUI>(QStringLiteral("update_status_ring"));
    QWidget* image = pm.FindControl(QStringLiteral("update_status_image"));
    auto* text = pm.Find<QLabel>(QStringLiteral("Update_Status_text"));
    // The spinning ring shows only while checking, the status image only otherwise.
    const bool checking = state == CheckState::kChecking;
    if (ring) {
        ring->setVisible(checking);
        ring->SetSpinning(checking);
    }
    if (image) image->setVisible(!checking);
    if (text == nullptr) return;
    dui::LanguageResources& texts = dui::LanguageResources::Instance();
    switch (state) {
        case CheckState::kChecking: texts.SetTextKey(text, QStringLiteral("GetUpdateInfoText")); break;
        case CheckState::kUpdatesFound:
            texts.SetTextKey(text, QStringLiteral("HaveUpdateInfoText"));
            // Finding updates asks the main window to show its badge; an up-to-date result below
            // clears it.
            if (mainWindow_) mainWindow_->SendMessage(message::kUpdateBadgeShown, 0, 0);
            break;
        case CheckState::kNoInformation: texts.SetTextKey(text, QStringLiteral("NoUpdateInfoText")); break;
        case CheckState::kNoService: texts.SetTextKey(text, QStringLiteral("UpdateNoServiceText")); break;
        case CheckState::kUpToDate:
            // Composed, so the label must not translate it by a key.
            text->setProperty("textKey", QVariant());
            text->setText(Text("UpdateIsLastText") + lastCheckDate_);
            if (mainWindow_) mainWindow_->SendMessage(message::kUpdateBadgeCleared, 0, 0);
            break;
    }
}

bool SetWnd::OpenDownloadPage(const QString& name, const QString& url) {
    // In strict mode a malformed address comes out invalid rather than repaired.
    const QUrl page(url, QUrl::StrictMode);
    // Only a secure address is handed to the browser; anything else (a
    // file, a script, plain http) is refused and said.
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty()) {
        services_.tell(Text("UpdateUrlRefusedText") + QLatin1Char('\n') + name + QStringLiteral(": ") + url);
        return false;
    }
    // The user is asked about the address in the form that will be opened.
    const QString shown = page.toDisplayString();
    if (!services_.confirm(Text("UpdateOpenPageText") + QLatin1Char('\n') + name + QStringLiteral(": ") + shown)) {
        return false;
    }
    if (!services_.openUrl(page)) {
        services_.tell(Text("UpdateOpenFailedText") + QLatin1Char('\n') + shown);
        return false;
    }
    return true;
}

void SetWnd::ConfirmSelected() {
    if (!list_) return;
    const std::vector<controls::UpdateInfoListItemUI*> rows = ListRows();
    std::vector<bool> opened(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Only updatable, ticked rows open a page; the check's text names the row in the messages.
        if (!Updatable(static_cast<UpdateRowStatus>(rows[i]->Status())) || !rows[i]->Ticked()) continue;
        const QAbstractButton* check = rows[i]->Check();
        opened[i] = OpenDownloadPage(check ? check->text() : QString(), rows[i]->DownloadUrl());
    }
    // opened has one flag per row in row order; the indexes that come back are rows, as the search
    // below uses them.
    const std::vector<size_t> marked = list_->MarkForDownload(opened);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Each updatable row ends up either waiting for its download or unticked and disabled, so
        // it cannot be confirmed twice.
        if (!Updatable(static_cast<UpdateRowStatus>(rows[i]->Status()))) continue;
        if (std::find(marked.begin(), marked.end(), i) != marked.end()) {
            rows[i]->SetStatus(static_cast<int>(UpdateRowStatus::kDownloadWait));
        } else if (QAbstractButton* check = rows[i]->Check()) {
            // Not chosen (or declined, or refused): no longer offered here.
            dui::PaintManager::SelectOption(check, false, false);
            check->setEnabled(false);
        }
    }
    if (QWidget* button = GetPaintManager().FindControl(QStringLiteral("update_fw_and_ap"))) {
        // The update button is disabled and the first page is shown again.
        button->setEnabled(false);
    }
    if (updatePages_) updatePages_->setCurrentIndex(0);
}

void SetWnd::SetAutostart(bool on) {
    QString error;
    // On failure the button goes back to the entry's real state with signals blocked, so this
    // causes no second write, and the user is told why.
    if (AutostartEntry(services_.autostartProgram).SetEnabled(on, &error)) return;
    DebugLine("autostart: " + error.toStdString());
    if (auto* button = GetPaintManager().Find<QAbstractButton>(QStringLiteral("autostart_btn"))) {
        const QSignalBlocker quiet(button);
        button->setChecked(AutostartEntry(services_.autostartProgram).Enabled());
    }
    services_.tell(Text("AutostartFailedText") + QLatin1Char('\n') + error);
}

void SetWnd::StopChecks() {
    // Runs on close and in the destructor; with no thread, only the ring stops.
    if (checkThread_ != nullptr) checkThread_->Stop();
    if (auto* ring = GetPaintManager().Find<controls::CircleProgressUI>(QStringLiteral("update_status_ring"))) {
        ring->SetSpinning(false);
    }
}

void SetWnd::CloseNow() {
    // A plain close, which closeEvent refuses while a row waits for its download.
    close();
}

void SetWnd::ForceClose() {
    // The flag lets closeEvent pass even while a row waits, and is cleared there.
    forceClose_ = true;
    close();
}

void SetWnd::closeEvent(QCloseEvent* event) {
    // The window's own buttons do not close it while a row waits for its
    // download; the window manager's close (Alt+F4) and the main window do.
    if (!forceClose_ && !event->spontaneous() && list_ && !list_->CloseAllowed()) {
        event->ignore();
        return;
    }
    // The flag is reset, so a later close by the window's own buttons is checked again.
    forceClose_ = false;
    StopChecks();
    WindowImplBase::closeEvent(event);
    // Closed is emitted only for a close that went through.
    emit Closed();
}

void SetWnd::FollowZoomState() {
    // The max button shows while the window is not maximised, the restore button while it is.
    const bool maximised = isMaximized();
    if (QWidget* max = GetPaintManager().FindControl(QStringLiteral("maxbtn"))) max->setVisible(!maximised);
    if (QWidget* restore = GetPaintManager().FindControl(QStringLiteral("restorebtn"))) restore->setVisible(maximised);
}

}  // namespace ivra::shell
