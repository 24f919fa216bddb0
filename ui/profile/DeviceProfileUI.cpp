/*
 * Connects the profile panel's widgets to the profile store and to the device shown. User actions
 * change the store. Refill then redraws the combo box, the name edit and the link row from the
 * store, and ApplyCurrentProfile writes the current profile to the device and reports macro
 * problems. A combo choice is applied only after applyTimer_'s pause, and any button click except
 * the menu toggle applies a pending choice first. A folder watch feeds OnFolderChanged, which
 * marks what changed and starts reloadTimer_. ReloadChangedFiles then reloads and refreshes the
 * device, retrying a bounded number of times. Messages, file dialogs and the unlink menu go
 * through replaceable callbacks.
 */
#include "profile/DeviceProfileUI.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSocketNotifier>
#include <QWidget>
#include <array>

#include "profile/ApplyNotices.h"
#include "drivers/KestrelUSBDevice.h"
#include "models/profile/MacroList.h"
#include "base/DebugOutput.h"
#include "InotifyFolderWatch.h"
#include "base/AtomicFile.h"
#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"

namespace ivra::profile::ui {
namespace {

// The function tabs in type order: type n is element n - 1.
constexpr std::array<const char*, 8> kTabNames = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab",
};

// The file dialogs' filter, named in the window's language.
QString ProfileFileFilter() {
    // Listing the three spellings of the extension lets the dialogs match those case variants on
    // case-sensitive file systems.
    return dui::LanguageResources::Instance().Text(QStringLiteral("profile_file_filter_text")) +
           QStringLiteral(" (*.json *.Json *.JSON)");
}

std::filesystem::path LocalPath(const QString& path) {
    // Going through UTF-16 keeps non-Latin characters in the chosen path intact.
    return std::filesystem::path(path.toStdU16String());
}

void Log(const std::string& what, const ProfileStoreResult& result) {
    // Only failures are logged; a successful result writes nothing.
    if (!result) DebugLine("profile " + what + ": " + result.reason);
}

ProfileStoreSetup WithUiLockWait(ProfileStoreSetup setup) {
    // Every store operation started from the window waits at most kLockWait for another program's
    // hold, whatever wait the setup asked for.
    setup.lockWait = DeviceProfileUI::kLockWait;
    return setup;
}

bool EndsWith(const std::string& text, const char* end) {
    // Example: "x.abc" ends with ".abc". A text shorter than the ending is never a match.
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// How often a reload waits for a busy folder before it gives up until the
// next change.
constexpr int kMaxReloadRetries = 20;

}  // namespace

DeviceProfileUI::DeviceProfileUI(QWidget* panel, ProfileStoreSetup setup, QObject* parent)
    : QObject(parent), panel_(panel), store_(WithUiLockWait(setup)) {
    // Single-shot, so a burst of folder changes is reloaded once, after the delay that
    // OnFolderChanged starts.
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, &DeviceProfileUI::ReloadChangedFiles);
    // Each choice restarts this single-shot timer, so only the last choice within kApplyDelayMs is
    // applied.
    applyTimer_.setSingleShot(true);
    applyTimer_.setInterval(kApplyDelayMs);
    // The timer belongs to this panel, so a choice is applied to the device
    // it was made for, whichever device is shown when the timer fires.
    connect(&applyTimer_, &QTimer::timeout, this, &DeviceProfileUI::ApplyChosenProfile);
    // Both dialogs are parented to the panel's window when there is a panel. An empty returned
    // path means the user cancelled, and Import and Export then stop.
    openFile_ = [this] {
        return QFileDialog::getOpenFileName(panel_ ? panel_->window() : nullptr, QString(), QString(),
                                            ProfileFileFilter());
    };
    saveFile_ = [this] {
        return QFileDialog::getSaveFileName(panel_ ? panel_->window() : nullptr, QString(), QString(),
                                            ProfileFileFilter());
    };
    // Several linked programs: a menu of them at the unlink button.
    chooseUnlink_ = [this](const QStringList& linked) -> std::optional<QString> {
        QWidget* button = Find(QStringLiteral("device_unlink_btn"));
        QMenu menu(button);
        for (const QString& name : linked) menu.addAction(name)->setData(name);
        menu.addSeparator();
        // The last entry carries an empty string as its data. That empty string is returned as the
        // choice and passed to the store's unlink.
        menu.addAction(dui::LanguageResources::Instance().Text(QStringLiteral("profile_link_all_text")))
            ->setData(QString());
        // The menu opens below the button, or at the cursor when there is no button. Closing it
        // without a pick returns no choice.
        const QAction* chosen = menu.exec(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
        if (chosen == nullptr) return std::nullopt;
        return chosen->data().toString();
    };
}

QWidget* DeviceProfileUI::Find(const QString& name) const {
    // Without a panel every lookup returns null, and callers then skip the widget.
    return panel_ ? dui::PaintManager::FindSubControlByName(panel_, name) : nullptr;
}

QComboBox* DeviceProfileUI::Combo() const {
    return qobject_cast<QComboBox*>(Find(QStringLiteral("device_profile_combo")));
}

QLineEdit* DeviceProfileUI::NameEdit() const {
    return qobject_cast<QLineEdit*>(Find(QStringLiteral("device_profile_name_edit")));
}

// Notices, the combo box and the tabs are refreshed even when the load fails. The folder watch is
// opened only once.
bool DeviceProfileUI::LoadProfileList() {
    const ProfileStoreResult result = store_.LoadProfileList();
    Log("load", result);
    ShowNotices();
    Refill();
    HideAbsentTabs();
    if (!watch_) WatchDataFolder();
    // Another program holding the folder just then must not leave the panel
    // empty: the load is tried again a few times.
    if (!result && ++loadRetries_ <= kMaxReloadRetries) {
        // The retry loads again only if the store still has no names, so a load that succeeded in
        // the meantime ends the retries.
        QTimer::singleShot(kReloadRetryMs, this, [this] {
            if (store_.Names().empty()) LoadProfileList();
        });
    }
    // Returns the store's done flag, whether or not a retry was scheduled.
    return result.done;
}

void DeviceProfileUI::ShowText(const std::string& text) const {
    // The second argument 0 matches Tell; Ask passes 1 and reads the answer. The -1 means the text
    // takes no number.
    if (messageBox_) messageBox_(QString::fromStdString(text), 0, -1);
}

void DeviceProfileUI::ShowNotices() {
    // All pending notices are joined into one box, one notice per line, and each is also logged.
    std::vector<std::string> notices = store_.TakeNotices();
    if (notices.empty()) return;
    std::string text;
    for (const std::string& notice : notices) {
        DebugLine("profile list: " + notice);
        text += (text.empty() ? "" : "\n") + notice;
    }
    // After the current event: the box never opens in the middle of
    // building a page or of another operation.
    QTimer::singleShot(0, this, [this, text] { ShowText(text); });
}

bool DeviceProfileUI::WatchDataFolder() {
    std::string error;
    // Watches the folder that holds the list file. A failure is only logged, and changes made by
    // other programs are then not picked up.
    std::unique_ptr<InotifyFolderWatch> watch = InotifyFolderWatch::Open(store_.ListFile().parent_path(), error);
    if (!watch) {
        DebugLine("profile folder watch: " + error);
        return false;
    }
    watch_ = std::move(watch);
    // The notifier is parented to this object and fires when the watch's descriptor becomes
    // readable.
    watchNotifier_ = new QSocketNotifier(watch_->Descriptor(), QSocketNotifier::Read, this);
    connect(watchNotifier_, &QSocketNotifier::activated, this, &DeviceProfileUI::OnFolderChanged);
    return true;
}

void DeviceProfileUI::OnFolderChanged() {
    if (!watch_) return;
    const std::filesystem::path folder = store_.ListFile().parent_path();
    // Among profile files, only the current profile's file counts. Changes to any other profile
    // file set no flag.
    const std::string currentFile = store_.CurrentProfileId() + ProfileStore::kProfileExtension;
    for (const std::string& name : watch_->TakeChanges()) {
        // A "*" name marks the list, the profile and the macros all as changed.
        if (name == "*") {
            listChanged_ = profileChanged_ = macrosChanged_ = true;
            continue;
        }
        // What this process wrote itself is already shown.
        if (IsOwnWrite(folder / name)) continue;
        if (name == ProfileStore::kListFileName) {
            listChanged_ = true;
        } else if (name == currentFile) {
            profileChanged_ = true;
        } else if (name == MacroList::kListFileName || EndsWith(name, kMacroFileExtension)) {
            macrosChanged_ = true;
        }
    }
    // The flags add up across calls. A timer that is already running is not restarted, so a steady
    // stream of changes still reloads after the first delay.
    if ((listChanged_ || profileChanged_ || macrosChanged_) && !reloadTimer_.isActive()) {
        reloadTimer_.start(kReloadDelayMs);
    }
}

void DeviceProfileUI::ReloadChangedFiles() {
    // Only the list is reloaded through the store here. Profile and macro changes are taken in by
    // the device apply further down.
    if (listChanged_) {
        const ProfileStoreResult reloaded = store_.ReloadList();
        if (!reloaded) {
            // Most likely another program holds the folder: try again soon,
            // a bounded number of times.
            Log("reload", reloaded);
            // After twenty failed retries the reload goes on with what is loaded and clears the
            // flags. The next folder change starts the count again.
            if (++reloadRetries_ <= kMaxReloadRetries) {
                reloadTimer_.start(kReloadRetryMs);
                return;
            }
        }
    }
    reloadRetries_ = 0;
    // Taken before Refill, which copies the store's current id into the device binding, so that a
    // change of current profile can be detected.
    const std::string before = device_ != nullptr ? device_->Binding().CurrentProfileId() : std::string();
    Refill();
    // Taken in and shown; nothing is written to the device.
    if (device_ != nullptr) {
        // A changed current-profile file, or a different current profile, reloads the whole
        // profile. Macro changes alone reload only the macro names. A list-only change with the
        // same current profile applies nothing.
        if (profileChanged_ || device_->Binding().CurrentProfileId() != before) {
            DeviceService::ApplyProfile(*device_, ProfileApply::kReload, {}, kWindowLockWait);
        } else if (macrosChanged_) {
            DeviceService::ApplyProfile(*device_, ProfileApply::kMacroNames, {}, kWindowLockWait);
        }
    }
    listChanged_ = profileChanged_ = macrosChanged_ = false;
    emit ExternalChangeLoaded();
    // Another program (ivractl) chose another profile: as the user's choice.
    if (device_ != nullptr && device_->Binding().CurrentProfileId() != before) emit ProfileChosenByUser();
}

// Points the device's binding at the store's current profile and hides the tabs the device lacks.
// A null device only clears the pointer.
void DeviceProfileUI::SetDevice(KestrelUSBDevice* device) {
    device_ = device;
    if (device_ == nullptr) return;
    device_->Binding().SetCurrentProfileId(store_.CurrentProfileId());
    HideAbsentTabs();
}

void DeviceProfileUI::Refill() {
    // The device binding follows the store's current id before any widget is redrawn.
    if (device_ != nullptr) device_->Binding().SetCurrentProfileId(store_.CurrentProfileId());
    QComboBox* combo = Combo();
    const std::vector<std::string>& names = store_.Names();
    const int current = store_.CurrentIndex();
    if (combo != nullptr) {
        // With signals blocked, clearing and refilling the combo emits no index change that could
        // count as a user choice.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (const std::string& name : names) {
            const QString text = QString::fromStdString(name);
            combo->addItem(text, text);
        }
        // An index outside the list leaves the combo with no selection (-1).
        combo->setCurrentIndex(current >= 0 && current < combo->count() ? current : -1);
    }
    if (QLineEdit* edit = NameEdit()) {
        const bool valid = current >= 0 && static_cast<size_t>(current) < names.size();
        edit->setText(valid ? QString::fromStdString(names[static_cast<size_t>(current)]) : QString());
    }
    ShowLinks();
    emit ListShown();
}

void DeviceProfileUI::ShowLinks() {
    const int current = store_.CurrentIndex();
    // These are the programs linked to the current profile. There are none when no profile is
    // current.
    const std::vector<std::string> programs =
        current >= 0 ? store_.ListRoot().LinkedProgramsAt(static_cast<size_t>(current)) : std::vector<std::string>();
    QStringList names;
    for (const std::string& program : programs) names << QString::fromStdString(program);
    if (auto* label = qobject_cast<QLabel*>(Find(QStringLiteral("profile_link_label")))) {
        QString text = dui::LanguageResources::Instance().Text(QStringLiteral("profile_linked_to_text"));
        // The translated text's "%s" becomes the comma-joined program names. The label and row are
        // hidden, and unlink is disabled, when there are no programs.
        text.replace(QStringLiteral("%s"), names.join(QStringLiteral(", ")));
        label->setText(text);
        label->setVisible(!names.isEmpty());
    }
    if (QWidget* row = Find(QStringLiteral("profile_link_row"))) row->setVisible(!names.isEmpty());
    if (QWidget* unlink = Find(QStringLiteral("device_unlink_btn"))) unlink->setEnabled(!names.isEmpty());
}

void DeviceProfileUI::SetProgramWatchText(const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(Find(QStringLiteral("profile_link_mode_label")))) label->setText(text);
}

bool DeviceProfileUI::ActivateProfile(const std::string& profileId, std::string& error) {
    const ProfileList& list = store_.ListRoot();
    int index = -1;
    // Searches the list by id; the first match wins.
    for (size_t i = 0; i < list.Count() && index < 0; ++i) {
        if (list.IdAt(i) == profileId) index = static_cast<int>(i);
    }
    if (index < 0) {
        error = "there is no profile with the id \"" + profileId + "\"";
        return false;
    }
    // The activation replaces whatever the user was about to choose.
    applyTimer_.stop();
    // Both an unknown id and a failed select return false with error set. After a select, the
    // panel is refilled whether or not it succeeded.
    const ProfileStoreResult result = store_.SelectProfile(index);
    Log("select", result);
    Refill();
    ShowNotices();
    if (!result) {
        error = result.reason;
        return false;
    }
    // Unlike a combo choice, this activation emits no ProfileChosenByUser.
    ApplyCurrentProfile(ProfileApply::kSelect);
    return true;
}

void DeviceProfileUI::SelectFunctionTab(int type) {
    // Every tab button must be found before any is changed. If one is missing, all stay as they
    // were.
    std::array<QAbstractButton*, kTabNames.size()> tabs{};
    for (size_t i = 0; i < tabs.size(); ++i) {
        tabs[i] = qobject_cast<QAbstractButton*>(Find(QString::fromLatin1(kTabNames[i])));
        if (tabs[i] == nullptr) return;
    }
    for (size_t i = 0; i < tabs.size(); ++i) {
        // Type 1 checks the first tab. A type outside 1 to 8 leaves every tab unchecked.
        dui::PaintManager::SelectOption(tabs[i], static_cast<int>(i) + 1 == type, false);
    }
}

void DeviceProfileUI::HideAbsentTabs() {
    if (device_ != nullptr) HideAbsentTabs(device_->Capabilities());
}

void DeviceProfileUI::HideAbsentTabs(const DeviceCapabilities& capabilities) {
    auto show = [this](const char* name, bool visible) {
        if (QWidget* tab = Find(QString::fromLatin1(name))) tab->setVisible(visible);
    };
    show("cursor_Op_tab", capabilities.dpi.stages > 0);
    show("macro_Op_tab", capabilities.macros);
    show("key_Op_tab", capabilities.keyCount > 0);
    show("system_Op_tab", !capabilities.settings.empty());
    const bool audio = !capabilities.audio.empty();
    // The three audio tabs share one condition: the device has any audio capability.
    for (const char* name : {"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"}) show(name, audio);
}

int DeviceProfileUI::Ask(const char* textKey) const {
    // Without a way to ask, nothing that needs an answer is done.
    return messageBox_ ? messageBox_(QString::fromLatin1(textKey), 1, -1) : 0;
}

void DeviceProfileUI::Tell(const char* textKey) const {
    if (messageBox_) messageBox_(QString::fromLatin1(textKey), 0, -1);
}

bool DeviceProfileUI::OnClick(const QString& name) {
    const QString key = name.toLower();
    // A choice still waiting in the pause is applied first, so the
    // operation acts on the profile the combo box shows.
    if (key != QLatin1String("profile_fun_spread_btn") && applyTimer_.isActive()) {
        // Stopping the timer before applying keeps it from firing again for the same choice.
        applyTimer_.stop();
        ApplyChosenProfile();
    }
    if (key == QLatin1String("device_add_btn")) {
        Add();
    } else if (key == QLatin1String("device_sub_btn")) {
        Delete();
    } else if (key == QLatin1String("device_copy_btn")) {
        Copy();
    } else if (key == QLatin1String("device_import_btn")) {
        Import();
    } else if (key == QLatin1String("device_export_btn")) {
        Export();
    } else if (key == QLatin1String("device_reset_btn")) {
        Reset();
    } else if (key == QLatin1String("default_btn")) {
        RestoreDefaults();
    } else if (key == QLatin1String("device_profile_edit_save_btn")) {
        Rename();
    } else if (key == QLatin1String("profile_fun_spread_btn")) {
        ToggleMenu();
    } else if (key == QLatin1String("device_link_btn")) {
        LinkProgram();
    } else if (key == QLatin1String("device_unlink_btn")) {
        UnlinkProgram();
    } else {
        // Any other name is left to other handlers.
        return false;
    }
    return true;
}

// The name edit follows the combo at once, while the store and the device wait for applyTimer_.
void DeviceProfileUI::OnItemSelect() {
    if (QComboBox* combo = Combo()) {
        const int index = combo->currentIndex();
        if (QLineEdit* edit = NameEdit()) edit->setText(index >= 0 ? combo->itemText(index) : QString());
    }
    applyTimer_.start();  // a new choice within the pause restarts it
}

void DeviceProfileUI::ApplyChosenProfile() {
    QComboBox* combo = Combo();
    const ProfileStoreResult result = store_.SelectProfile(combo ? combo->currentIndex() : -1);
    Log("select", result);
    Refill();
    ShowNotices();
    // On a failure the panel already shows the store's state again through Refill, and nothing is
    // applied to the device.
    if (!result) {
        ShowFailure("profile_not_changed_text", result.reason);
        return;
    }
    ApplyCurrentProfile(ProfileApply::kSelect);
    emit ProfileChosenByUser();
}

void DeviceProfileUI::ApplyCurrentProfile(ProfileApply what) {
    if (device_ != nullptr) {
        device_->Binding().SetCurrentProfileId(store_.CurrentProfileId());
        // Applies with the primary screen size. Failures are logged, and macro problems also reach
        // the user through ReportMacros.
        const ApplyResult result = DeviceService::ApplyProfile(*device_, what, PrimaryScreenSize(), kWindowLockWait);
        if (!result.Ok()) DebugLine("profile applied: " + result.Describe());
        ReportMacros(result);
    }
    // ProfileApplied is emitted even without a device, with the store's current index.
    emit ProfileApplied(store_.CurrentIndex());
}

void DeviceProfileUI::ShowFailure(const char* textKey, const std::string& reason) const {
    // What did not happen in the user's language; why, as the store says it.
    QString text = dui::LanguageResources::Instance().Text(QString::fromLatin1(textKey));
    // The store's reason, when there is one, goes on its own line below the translated text.
    if (!reason.empty()) text += QLatin1Char('\n') + QString::fromStdString(reason);
    if (messageBox_) messageBox_(text, 0, -1);
}

void DeviceProfileUI::ReportMacros(const ApplyResult& result) const {
    const std::optional<ApplyNotice> notice = MacroNotice(result);
    if (!notice) return;
    if (notice->number >= 0) {
        // How many events do not fit into the device.
        if (messageBox_) messageBox_(QString::fromLatin1(notice->textKey), 0, notice->number);
    } else if (!notice->reason.empty()) {
        // Nothing reached the device, and why (an unreadable list or macro
        // file, the device's macro memory unknown, a failed transfer).
        ShowFailure(notice->textKey, notice->reason);
    } else {
        // A notice with neither a number nor a reason gets only its text key.
        Tell(notice->textKey);
    }
}

// A failed add still refills, so the panel shows the list as it is stored.
void DeviceProfileUI::Add() {
    const ProfileStoreResult added = store_.AddProfile();
    Log("add", added);
    ShowNotices();
    if (!added) {
        Refill();
        ShowFailure("profile_not_changed_text", added.reason);
        return;
    }
    // The new profile is the stored selection: the window follows it and
    // applies it as a choice in the combo box does.
    const ProfileStoreResult selected = store_.SelectProfile(store_.ListSelection());
    Log("select", selected);
    Refill();
    if (!selected) {
        ShowFailure("profile_not_changed_text", selected.reason);
        return;
    }
    ApplyCurrentProfile(ProfileApply::kSelect);
    emit ProfileChosenByUser();
}

void DeviceProfileUI::Delete() {
    // Nothing is asked or deleted when only one profile is left or none is current.
    if (store_.Names().size() <= 1 || store_.CurrentIndex() < 0) return;
    if (Ask("message_text_4") != 1) return;
    const ProfileStoreResult deleted = store_.DeleteProfile();
    Log("delete", deleted);
    Refill();
    ShowNotices();
    if (!deleted) {
        ShowFailure("profile_not_changed_text", deleted.reason);
        return;
    }
    // The neighbour the store selected is now the current profile.
    ApplyCurrentProfile(ProfileApply::kSelect);
    emit ProfileChosenByUser();
}

void DeviceProfileUI::Copy() {
    // Nothing is applied to the device after a copy.
    const ProfileStoreResult copied = store_.CopyProfile();
    Log("copy", copied);
    Refill();
    ShowNotices();
    if (!copied) ShowFailure("profile_not_changed_text", copied.reason);
}

void DeviceProfileUI::Import() {
    QComboBox* combo = Combo();
    // An import needs a selected combo entry and a file-picking callback.
    if (combo == nullptr || combo->currentIndex() < 0 || !openFile_) return;
    const QString path = openFile_();
    if (path.isEmpty()) return;
    // Only a profile file (with a name and an id) is taken; the store says
    // what is wrong with any other.
    const ProfileStoreResult imported = store_.ImportProfile(LocalPath(path));
    Log("import", imported);
    Refill();
    ShowNotices();
    // A failed import shows the store's reason after the panel has been refilled.
    if (!imported) ShowFailure("profile_not_imported_text", imported.reason);
}

void DeviceProfileUI::Export() {
    QComboBox* combo = Combo();
    if (combo == nullptr || combo->currentIndex() < 0 || !saveFile_) return;
    const QString path = saveFile_();
    if (path.isEmpty()) return;
    const ProfileStoreResult exported = store_.ExportProfile(LocalPath(path));
    Log("export", exported);
    // A target that is no regular file, or a failed write, is said plainly.
    if (!exported) ShowFailure("profile_not_exported_text", exported.reason);
}

void DeviceProfileUI::Reset() {
    // Reset asks the same confirmation as restoring defaults.
    if (Ask("message_text_22") != 1) return;
    const ProfileStoreResult result = store_.ResetProfile();
    Log("reset", result);
    Refill();
    if (!result) {
        ShowFailure("profile_not_changed_text", result.reason);
        return;
    }
    // kReset rather than kSelect is used to apply the profile after it has been reset.
    ApplyCurrentProfile(ProfileApply::kReset);
}

void DeviceProfileUI::RestoreDefaults() {
    // Defaults go straight to the device through the apply service. The store and the panel are
    // not changed here.
    if (Ask("message_text_22") != 1 || device_ == nullptr) return;
    const ApplyResult result =
        DeviceService::ApplyProfile(*device_, ProfileApply::kDefaults, PrimaryScreenSize(), kWindowLockWait);
    if (!result.Ok()) DebugLine("defaults applied: " + result.Describe());
}

void DeviceProfileUI::Rename() {
    QLineEdit* edit = NameEdit();
    if (edit == nullptr || edit->text().isEmpty()) return;
    std::string reason;
    switch (store_.RenameProfile(edit->text().toStdString(), &reason)) {
        case RenameResult::kNameTaken: Tell("message_text_5"); break;
        case RenameResult::kNameBlank: Tell("message_text_25"); break;
        // Only a successful rename refills. A taken or blank name leaves the user's text in the
        // edit so it can be corrected.
        case RenameResult::kDone: Refill(); break;
        // Invalid names and failures are logged and shown with the store's reason, and Refill puts
        // the stored name back into the edit.
        case RenameResult::kFailed:
        case RenameResult::kNameInvalid:
            DebugLine("profile rename: " + reason);
            ShowFailure("profile_not_changed_text", reason);
            Refill();
            break;
    }
}

void DeviceProfileUI::LinkProgram() {
    // Needs a program-picking callback and a current profile. The pick is trimmed, and an empty
    // pick counts as a cancel.
    if (!pickProgram_ || store_.CurrentIndex() < 0) return;
    const QString program = pickProgram_().trimmed();
    if (program.isEmpty()) return;
    const ProfileStoreResult linked = store_.LinkProgram(store_.CurrentIndex(), program.toStdString());
    Log("link", linked);
    Refill();
    if (!linked) ShowFailure("profile_not_linked_text", linked.reason);
}

void DeviceProfileUI::UnlinkProgram() {
    const int current = store_.CurrentIndex();
    if (current < 0) return;
    QStringList linked;
    for (const std::string& program : store_.ListRoot().LinkedProgramsAt(static_cast<size_t>(current))) {
        linked << QString::fromStdString(program);
    }
    if (linked.isEmpty()) return;
    // A single linked program is unlinked without a menu. Several programs open chooseUnlink_, and
    // without that callback nothing is unlinked.
    std::optional<QString> choice = linked.size() == 1 ? std::optional<QString>(linked.front())
                                    : chooseUnlink_    ? chooseUnlink_(linked)
                                                       : std::nullopt;
    if (!choice) return;
    const ProfileStoreResult unlinked = store_.UnlinkProgram(current, choice->toStdString());
    Log("unlink", unlinked);
    Refill();
    if (!unlinked) ShowFailure("profile_not_linked_text", unlinked.reason);
}

void DeviceProfileUI::ToggleMenu() {
    // Toggles the menu: it is shown when hidden and hidden when shown.
    if (QWidget* menu = Find(QStringLiteral("profile_menu_layout"))) menu->setVisible(menu->isHidden());
}

}  // namespace ivra::profile::ui
