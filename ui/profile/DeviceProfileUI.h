// The profile panel of one device page: the combo box of the kind's
// profiles, the name edit, the profile buttons and the row of function tabs.
// It drives one ProfileStore and applies a chosen profile to the page's
// device. The panel is the skin's "DeviceProfileItem" widget; this object
// only finds its controls by name and acts on them.
#pragma once

#include <QObject>
#include <chrono>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/FolderWatch.h"
#include "profile/ApplyNotices.h"
#include "models/profile/ProfileStore.h"
#include "services/DeviceService.h"

class QComboBox;
class QSocketNotifier;
class QLineEdit;
class QWidget;

namespace ivra::profile::ui {

class DeviceProfileUI : public QObject {
    Q_OBJECT
public:
    // Asks or tells the user: `textKey` is a language key, `buttons` 1 adds a
    // cancel choice; a `number` of 0 or more fills the text's "%d". Answers 1
    // for the positive choice.
    using MessageBoxFunction = std::function<int(const QString& textKey, int buttons, int number)>;
    // Asks for a file; an empty path when the user cancelled.
    using FileDialogFunction = std::function<QString()>;
    // Asks for the program to link the current profile to: its name, or
    // empty when the user cancelled.
    using ProgramPickerFunction = std::function<QString()>;
    // Asks which of the profile's linked programs to unlink: one of
    // `linked`, an empty text for all of them, nullopt when cancelled.
    using UnlinkChoiceFunction = std::function<std::optional<QString>(const QStringList& linked)>;

    static constexpr int kApplyDelayMs = 400;
    // The longest the panel waits for another process's hold of the data
    // folder's lock: a short, bounded try, so the window never hangs on it.
    static constexpr std::chrono::milliseconds kLockWait = kWindowLockWait;
    // Changes seen in the data folder are taken in after this pause, so a
    // burst of writes by another program is read once.
    static constexpr int kReloadDelayMs = 50;
    // When the folder is busy, the reload is tried again after this.
    static constexpr int kReloadRetryMs = 250;

    DeviceProfileUI(QWidget* panel, ProfileStoreSetup setup, QObject* parent = nullptr);

    QWidget* Panel() const { return panel_; }
    ProfileStore& Store() { return store_; }
    const ProfileStore& Store() const { return store_; }

    // The device the page's profile operations apply to; may be none. It is
    // told the current profile after every change of the store, and the
    // tabs of the functions it lacks are hidden.
    void SetDevice(KestrelUSBDevice* device);
    KestrelUSBDevice* Device() const { return device_; }

    // The message box also shows the notices of repairs (a list rebuilt, an
    // unreadable profile replaced) and the reasons operations failed: those
    // texts are no language keys and show as they are.
    void SetMessageBox(MessageBoxFunction function) { messageBox_ = std::move(function); }
    void SetOpenFileDialog(FileDialogFunction function) { openFile_ = std::move(function); }
    void SetSaveFileDialog(FileDialogFunction function) { saveFile_ = std::move(function); }
    void SetProgramPicker(ProgramPickerFunction function) { pickProgram_ = std::move(function); }
    void SetUnlinkChoice(UnlinkChoiceFunction function) { chooseUnlink_ = std::move(function); }
    // Says under the link buttons how linked programs are followed in this
    // session (the focused window, processes, or why not at all).
    void SetProgramWatchText(const QString& text);

    // Makes the profile with `profileId` the current one and applies it to
    // the device at once, as a choice in the combo box does; a choice still
    // waiting in its pause is dropped. False, with the reason, when there is
    // no such profile or the selection could not be written.
    bool ActivateProfile(const std::string& profileId, std::string& error);

    // Reads the kind's list, fills the combo box and hides the tabs of the
    // functions the device does not have.
    bool LoadProfileList();
    // Selects the tab of `type` (1 to 8) and clears the others without
    // notifications; any other type clears all. Nothing when a tab is missing.
    void SelectFunctionTab(int type);
    // Shows the tabs of the functions the device has and hides the others:
    // the cursor tab with DPI stages, the macro tab with macros, the key tab
    // with keys, the system tab with settings, the sound tabs with audio
    // properties. Without a device nothing changes.
    void HideAbsentTabs();
    void HideAbsentTabs(const DeviceCapabilities& capabilities);

    // A click on one of the panel's buttons; false when `name` is none of them.
    bool OnClick(const QString& name);
    // The user chose a profile in the combo box: applied after a pause, so a
    // quick run of choices applies only the last one.
    void OnItemSelect();
    bool ApplyPending() const { return applyTimer_.isActive(); }

    // Watches the data folder and takes in what other programs change there:
    // the list (the combo box is refilled), the current profile's file and
    // the macros (the device reloads them and the page is redrawn). The
    // panel's own writes are recognised and ignored. False when the folder
    // cannot be watched.
    bool WatchDataFolder();
    // Takes in the changes seen so far at once (what the pause ends in).
    void ReloadChangedFiles();

signals:
    // A profile became the current one (chosen, added, the neighbour of a
    // deleted one, or reset) and was sent to the device.
    void ProfileApplied(int index);
    // Changes made by another program were taken in.
    void ExternalChangeLoaded();
    // The combo box was filled again: the list, its links or the current
    // profile may have changed.
    void ListShown();
    // The user made a profile the current one: in the combo box, by adding
    // or deleting one, or through another program (ivractl). Not sent for
    // ActivateProfile.
    void ProfileChosenByUser();

private:
    QWidget* Find(const QString& name) const;
    QComboBox* Combo() const;
    QLineEdit* NameEdit() const;
    // Shows the store's names and selection in the combo box and the edit.
    void Refill();
    int Ask(const char* textKey) const;
    void Tell(const char* textKey) const;
    void ApplyChosenProfile();
    // The store's current profile goes to the device and the page: loaded,
    // shown, and its settings, macros and keys written, as a choice in the
    // combo box does (`what`: a choice or a reset).
    void ApplyCurrentProfile(ProfileApply what);
    // Says that an operation failed: the language text of `textKey`, then
    // the reason.
    void ShowFailure(const char* textKey, const std::string& reason) const;
    // Tells the user when the macros did not reach the device.
    void ReportMacros(const ApplyResult& result) const;
    // Shows (and logs) what the store noticed and repaired, once each.
    void ShowNotices();
    void ShowText(const std::string& text) const;
    void OnFolderChanged();
    void Add();
    void Delete();
    void Copy();
    void Import();
    void Export();
    void Reset();
    void RestoreDefaults();
    void Rename();
    void ToggleMenu();
    void LinkProgram();
    void UnlinkProgram();
    // The current profile's linked programs under the combo box, and the
    // unlink button enabled while it has any.
    void ShowLinks();

    QPointer<QWidget> panel_;
    ProfileStore store_;
    KestrelUSBDevice* device_ = nullptr;
    MessageBoxFunction messageBox_;
    FileDialogFunction openFile_;
    FileDialogFunction saveFile_;
    ProgramPickerFunction pickProgram_;
    UnlinkChoiceFunction chooseUnlink_;
    QTimer applyTimer_;
    std::unique_ptr<IFolderWatch> watch_;
    QSocketNotifier* watchNotifier_ = nullptr;
    QTimer reloadTimer_;
    bool listChanged_ = false;
    bool profileChanged_ = false;
    bool macrosChanged_ = false;
    int reloadRetries_ = 0;
    int loadRetries_ = 0;
};

}  // namespace ivra::profile::ui
