/*
 * Runs the macro editor: a list of macro names read from the kind's macro folder through
 * MacroList, a list of MacroEventRow widgets that mirrors events_, and a recorder fed by
 * MacroInputFeed. Handle takes the window's notices (clicks, focus loss, list choices, row menus)
 * and routes each to one method. Every edit changes events_ and the rows together and then calls
 * SaveEvents. SaveEvents merges the change made since base_, the events last read, with what the
 * file holds now, so another program's change made in between is kept or reported. busy_ is held
 * around modal messages and row rebuilds so that the focus losses they cause do not save.
 * Recording locks the editing controls, and stopping it saves with recorded set, so a recording
 * into a macro deleted meanwhile becomes a new macro.
 */
#include "panels/macro/MacroPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/Clock.h"
#include "controls/ControlNotify.h"
#include "profile/ApplyNotices.h"
#include "drivers/KestrelUSBDevice.h"
#include "dui/LanguageResources.h"
#include "dui/WindowImplBase.h"
#include "models/profile/MacroKeyFixUp.h"
#include "models/profile/MacroList.h"
#include "models/keys/ValueChecks.h"
#include "panels/PageContext.h"
#include "panels/keyset/KeySetPanel.h"
#include "panels/macro/MacroAccessibleNames.h"
#include "panels/macro/MacroActionMenu.h"
#include "panels/macro/MacroDelayValidator.h"
#include "panels/macro/MacroEditMerge.h"
#include "panels/macro/MacroEventRow.h"
#include "panels/macro/MacroInputFeed.h"

namespace ivra::panels {
namespace {

// Values exchanged with services.message: kButtonsOk or kButtonsOkCancel is passed to choose the
// buttons, and DeleteMacro goes on only when the answer is kAnswerOk.
constexpr int kAnswerOk = 1;
constexpr int kButtonsOk = 1;
constexpr int kButtonsOkCancel = 2;

// The controls that exist only while the kind has a macro.
constexpr const char* kMacroControls[] = {"macro_action_layout", "mouse_move_layout", "macro_btn_export",
                                          "macro_btn_name_sub", "macro_btn_name_edit"};

// Ties a pointer-move button to the line edit holding its distance; left and right share
// kHorizontalMove and up and down share kVerticalMove, and the pair's direction is carried only by
// down, which becomes kActionDown or kActionUp.
struct PointerMoveButton {
    const char* button;
    const char* distanceEdit;
    int type;
    bool down;
};
constexpr PointerMoveButton kPointerMoveButtons[] = {
    {"macro_inset_moveleftkey_btn", "mouse_x_left_edit", macro_event_type::kHorizontalMove, true},
    {"macro_inset_moverightkey_btn", "mouse_x_right_edit", macro_event_type::kHorizontalMove, false},
    {"macro_inset_moveupkey_btn", "mouse_y_up_edit", macro_event_type::kVerticalMove, true},
    {"macro_inset_movedownkey_btn", "mouse_y_down_edit", macro_event_type::kVerticalMove, false},
};

// Maps the prefix of a row menu item, as in "left_click", to the button mask that MouseButtonEvent
// gets; each button has its own bit.
struct MenuButton {
    const char* prefix;
    uint8_t mask;
};
constexpr MenuButton kMenuButtons[] = {
    {"left", 0x01}, {"right", 0x02}, {"middle", 0x04}, {"back", 0x08}, {"forward", 0x10},
};

// A row menu item that starts a recording: placement says where the recorded events go relative to
// the selected row, and a present mode overrides the fixed time checkbox.
struct MenuRecording {
    const char* item;
    std::optional<RecordDelayMode> mode;  // none: the fixed time option decides
    RecordPlacement placement;
};
constexpr MenuRecording kMenuRecordings[] = {
    {"redio_previous_record_time", std::nullopt, RecordPlacement::kBefore},
    {"redio_previous_constant_time", RecordDelayMode::kFixed, RecordPlacement::kBefore},
    {"redio_previous_ignore_time", RecordDelayMode::kNone, RecordPlacement::kBefore},
    {"redio_later_record_time", std::nullopt, RecordPlacement::kAfter},
    {"redio_later_constant_time", RecordDelayMode::kFixed, RecordPlacement::kAfter},
    {"redio_later_ignore_time", RecordDelayMode::kNone, RecordPlacement::kAfter},
    {"macro_action_edit", RecordDelayMode::kNone, RecordPlacement::kReplaceSelected},
};

// Case-insensitive, so "Macro_Btn_Save" and "macro_btn_save" both match.
bool Is(const QString& name, const char* expected) {
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The editor's buttons, which its clicks reach.
bool IsMacroButton(const QString& name) {
    static const char* const kButtons[] = {"macro_btn_starredio",  "macro_btn_stopredio", "macro_btn_name_add",
                                           "macro_btn_name_sub",   "macro_btn_name_edit", "macro_btn_save",
                                           "macro_btn_cancel",     "macro_btn_export",    "macro_btn_import",
                                           "macro_btn_up",         "macro_btn_down",      "macro_btn_uptop",
                                           "macro_btn_downbottom", "macro_btn_delete",    "macro_btn_deleteall"};
    // The pointer-move buttons count too. The stop button also passes this check when no recording
    // runs; Handle then sends it to InsertPointerMove, which matches no entry and does nothing.
    return std::any_of(std::begin(kButtons), std::end(kButtons), [&name](const char* b) { return Is(name, b); }) ||
           std::any_of(std::begin(kPointerMoveButtons), std::end(kPointerMoveButtons),
                       [&name](const PointerMoveButton& move) { return Is(name, move.button); });
}

// True when any key's current assignment has one of the two type codes checked here and byte1
// equal to the macro's index; an empty key list gives false, so DeleteMacro then asks no second
// question.
bool UsesMacro(const std::vector<KeyRecord>& keys, std::size_t index) {
    return std::any_of(keys.begin(), keys.end(), [index](const KeyRecord& key) {
        return (key.current.type == 0x70 || key.current.type == 0x71) && key.current.byte1 == index;
    });
}

// Looks the key up in the language resources shared by the whole window.
QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

// The file dialogs' filter, named in the window's language.
QString MacroFileFilter() {
    // The translated name followed by the "*.mac" pattern, for both opening and saving.
    return Text("macro_file_filter_text") + QStringLiteral(" (*.mac)");
}

// Sets a flag for the life of a scope, restoring what it was.
class BusyScope {
public:
    // The old value is kept before the flag is set, so nested scopes unwind right: outer scope
    // sees false and sets true, inner sees true, and when the inner ends the flag stays true until
    // the outer ends.
    explicit BusyScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = old_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

}  // namespace

// Builds the recorder on the system clock and the input feed as a child of the panel. It ends with
// the start button shown, the stop button hidden and the macro controls disabled until
// ShowSettings finds a macro.
MacroPanel::MacroPanel(QWidget* root, PageContext& page)
    : PagePanel(root, page), recorder_(std::make_unique<MacroRecorder>(DefaultSystemClock())),
      feed_(new MacroInputFeed(this)) {
    // A left click on the stop button ends the recording; it is not part of it.
    recorder_->SetStopButtonHitTest([this](int x, int y) {
        auto* stop = Find<QAbstractButton>(QStringLiteral("macro_btn_stopredio"));
        if (stop == nullptr || !stop->isVisible()) return false;
        // The button's rectangle in global coordinates, the same space the recorder's x and y are
        // tested in; a hidden stop button never matches.
        return QRect(stop->mapToGlobal(QPoint(0, 0)), stop->size()).contains(x, y);
    });
    if (QListWidget* names = NameList()) {
        // The window routes the choice back to Handle as "itemselect".
        connect(names, &QListWidget::currentRowChanged, this, [names](int row) {
            // A row of -1 means the list lost its current row, as when it is cleared; there is
            // nothing to show for it.
            if (row < 0) return;
            // A click makes the row current before it selects it: the
            // editor shows the selected macro, so select it first.
            names->item(row)->setSelected(true);
            // The row index rides as the notice's payload; Handle reads the selection from the
            // list itself through CurrentMacroIndex.
            controls::NotifyFrom(names, QStringLiteral("itemselect"), static_cast<quintptr>(row));
        });
    }
    // Found before any row exists: the rows' cells have the same name.
    selectedDelay_ = Find<QLineEdit>(QStringLiteral("macro_delay"));
    if (selectedDelay_) {
        // The validator and length limit keep what can be typed within what ParseDelayText reads
        // as a delay.
        selectedDelay_->setValidator(new MacroDelayValidator(selectedDelay_));
        selectedDelay_->setMaxLength(MacroDelayValidator::kMaxLength);
    }
    if (QListWidget* actions = ActionList()) {
        actions->setSelectionMode(QAbstractItemView::SingleSelection);
        // Each change of the selected event refreshes the shared delay edit, which is disabled
        // when no event is selected.
        connect(actions, &QListWidget::itemSelectionChanged, this, &MacroPanel::ShowSelectedDelay);
    }
    NameMacroControls(root);
    SetEditable(true);
    EnableMacroControls(false);
}

MacroPanel::~MacroPanel() {
    // Stops the input feed, whose callback captures this panel, so no input reaches OnInput during
    // destruction.
    feed_->Stop();
}

QListWidget* MacroPanel::NameList() const {
    return Find<QListWidget>(QStringLiteral("macro_name_list"));
}

QListWidget* MacroPanel::ActionList() const {
    return Find<QListWidget>(QStringLiteral("macro_action_list"));
}

// Returns true for a notice this panel owns, so the window stops looking, and false to let other
// panels take it.
bool MacroPanel::Handle(const PanelNotice& notice) {
    const QString& name = notice.name;
    if (notice.type == QLatin1String("killfocus")) {
        if (!Is(name, "macro_delay")) return false;
        // While busy_ is set the focus loss comes from the panel's own message box or row rebuild,
        // and during a recording the delays belong to the recorder; the notice is taken but
        // nothing is saved.
        if (busy_ || Recording()) return true;
        // The rows' delay cells share the name "macro_delay", so the sender tells the shared edit
        // apart; a row's own cell skips straight to SaveEvents, whose TakeDelayCells reads it.
        if (notice.sender != nullptr && notice.sender == selectedDelay_) {
            const std::optional<std::size_t> selected = SelectedRow();
            // With no selected event or an emptied edit the edit is reset to the row's delay and
            // nothing is saved.
            if (!selected || selectedDelay_->text().isEmpty()) {
                ShowSelectedDelay();
                return true;
            }
            if (MacroEventRow* row = RowAt(*selected))
                row->SetDelay(ParseDelayText(selectedDelay_->text().toStdString()));
        }
        SaveEvents();
        return true;
    }
    if (notice.type == QLatin1String("itemselect")) {
        if (!Is(name, "macro_name_list")) return false;
        if (!Recording()) ShowSelectedMacro();
        return true;
    }
    // Notices named "macro_action" come from the event rows; for menu and activate notices only
    // rows are claimed.
    const bool row = Is(name, "macro_action");
    if (notice.type == QLatin1String("menu")) {
        if (row && !Recording()) OpenActionMenu(notice.sender);
        return row;
    }
    // Activation needs no work here: each row's Entered signal, connected in InsertRow, already
    // selects it.
    if (notice.type == QLatin1String("itemactivate")) return row;  // the row selected itself
    // From here on only clicks on the editor's own buttons remain.
    if (notice.type != QLatin1String("click") || !IsMacroButton(name)) return false;

    if (Recording()) {
        // Everything else is locked while recording.
        if (Is(name, "macro_btn_stopredio")) StopRecording();
        return true;
    }
    if (Is(name, "macro_btn_starredio")) {
        // The start button always appends at the end; the checkbox picks fixed or real-time
        // delays.
        StartRecording(FixedTimeChosen() ? RecordDelayMode::kFixed : RecordDelayMode::kRealTime,
                       RecordPlacement::kAppend);
    } else if (Is(name, "macro_btn_name_add")) {
        AddMacro();
    } else if (Is(name, "macro_btn_name_sub")) {
        DeleteMacro();
    } else if (Is(name, "macro_btn_name_edit")) {
        RenameMacro();
    } else if (Is(name, "macro_btn_save")) {
        SaveEvents();
    } else if (Is(name, "macro_btn_cancel")) {
        ShowSelectedMacro();
    } else if (Is(name, "macro_btn_import")) {
        ImportMacro();
    } else if (Is(name, "macro_btn_export")) {
        ExportMacro();
    } else if (Is(name, "macro_btn_up") || Is(name, "macro_btn_down") || Is(name, "macro_btn_uptop") ||
               Is(name, "macro_btn_downbottom")) {
        MoveSelectedRow(name);
    } else if (Is(name, "macro_btn_delete")) {
        DeleteSelectedRow();
    } else if (Is(name, "macro_btn_deleteall")) {
        DeleteAllRows();
    } else {
        InsertPointerMove(name);
    }
    return true;
}

// Rereads the macro list from disk and refills the name list, keeping the macro that was shown
// selected when it still exists. If that macro vanished, the first macro is shown instead, with a
// message when the user was typing a delay into it. If it is still there and no delay is being
// typed, its events are reread; while one is typed the rows are left alone so the typing survives.
void MacroPanel::ShowSettings() {
    if (Recording()) return;
    const std::string shownId = CurrentMacroId();
    const bool editing = EditInProgress();
    if (!LoadMacroList()) return;
    FillNameList(shownId);
    const std::string id = CurrentMacroId();
    // The id is empty when the list is empty or nothing is selected, which also calls for
    // ShowSelectedMacro.
    if (id.empty() || id != shownId) {
        // A delay being typed into a macro that another program deleted is lost: say so.
        if (editing && !shownId.empty()) ShowMacroGone();
        ShowSelectedMacro();
    } else if (!editing) {
        ReloadShownEvents();
    }
    // With no macros left, export, delete, rename and the action controls are disabled.
    EnableMacroControls(macros_->Count() > 0);
    if (KeySetPanel* keySet = Page().KeySet()) keySet->SetMacroNames(MacroNames());
}

// Names in list order, matching the rows of the name list; empty before any list was loaded.
QStringList MacroPanel::MacroNames() const {
    QStringList names;
    if (!macros_) return names;
    for (const MacroEntry& entry : macros_->Entries()) names.append(QString::fromStdString(entry.name));
    return names;
}

// Gives -1 when there is no list, no current row, a row past the loaded count, or a current row
// that is not selected; a current but unselected row counts as no macro.
int MacroPanel::CurrentMacroIndex() const {
    QListWidget* names = NameList();
    if (names == nullptr || !macros_) return -1;
    const int row = names->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= macros_->Count()) return -1;
    if (!names->item(row)->isSelected()) return -1;
    return row;
}

// The id is stored in each item's UserRole by FillNameList; empty when no macro is selected.
std::string MacroPanel::CurrentMacroId() const {
    const int index = CurrentMacroIndex();
    if (index < 0) return {};
    return NameList()->item(index)->data(Qt::UserRole).toString().toStdString();
}

bool MacroPanel::Recording() const {
    return recorder_->Recording();
}

// A copy of events_ with each delay as its row now shows it; unlike TakeDelayCells it leaves
// events_ and the cells unchanged.
std::vector<MacroEvent> MacroPanel::ShownEvents() const {
    std::vector<MacroEvent> events = events_;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (MacroEventRow* row = RowAt(i)) events[i].delay = row->Delay();
    }
    return events;
}

// ---- The macro list ----------------------------------------------------------

bool MacroPanel::LoadMacroList() {
    // Fails when there is no macros part or no folder. A missing folder is created, and any error
    // from that is left for Load to report.
    IMacrosPart* part = Page().MacrosPart();
    if (part == nullptr) return false;
    const std::string folder = part->MacroFolder();
    if (folder.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A new MacroList is made only when the folder changes; otherwise the same one rereads its
    // files in Load.
    if (!macros_ || folder != dataFolder_) {
        dataFolder_ = folder;
        macros_ = std::make_unique<MacroList>(folder);
    }
    if (const MacroListResult loaded = macros_->Load(); !loaded) {
        ShowReason(loaded.reason);
        return false;
    }
    return true;
}

// Rebuilds the name list with signals blocked, so no "itemselect" notice is sent and callers show
// the macro themselves. The row whose id equals selectId is selected, else the first row: with ids
// a, b, c, "b" selects row 1 and an id not found selects row 0. An empty list selects nothing.
void MacroPanel::FillNameList(const std::string& selectId) {
    QListWidget* names = NameList();
    if (names == nullptr || !macros_) return;
    const QSignalBlocker blocker(names);
    names->clear();
    int select = macros_->Count() > 0 ? 0 : -1;
    for (std::size_t i = 0; i < macros_->Count(); ++i) {
        const MacroEntry& entry = macros_->Entries()[i];
        auto* item = new QListWidgetItem(QString::fromStdString(entry.name), names);
        item->setData(Qt::UserRole, QString::fromStdString(entry.id));
        item->setSizeHint(QSize(0, 30));
        if (!selectId.empty() && entry.id == selectId) select = static_cast<int>(i);
    }
    if (select >= 0) {
        names->setCurrentRow(select);
        names->item(select)->setSelected(true);
    }
}

// Refills the name list only when the ids or names differ from the loaded entries, in order,
// keeping shownId_ selected; a rename made by another program is enough to refill.
void MacroPanel::SyncNameList() {
    QListWidget* names = NameList();
    if (names == nullptr || !macros_) return;
    const std::vector<MacroEntry>& entries = macros_->Entries();
    bool same = names->count() == static_cast<int>(entries.size());
    for (std::size_t i = 0; same && i < entries.size(); ++i) {
        const QListWidgetItem* item = names->item(static_cast<int>(i));
        same = item->data(Qt::UserRole).toString().toStdString() == entries[i].id &&
               item->text().toStdString() == entries[i].name;
    }
    if (same) return;
    FillNameList(shownId_);
    EnableMacroControls(macros_->Count() > 0);
    if (KeySetPanel* keySet = Page().KeySet()) keySet->SetMacroNames(MacroNames());
}

// Tells the user the macro is gone, rereads the list, selects its first macro and shows it, and
// updates the key tab's names.
void MacroPanel::ShowMacroGone() {
    const PageServices& services = Page().Services();
    if (services.message) {
        const BusyScope busy(busy_);
        services.message(Text("macro_deleted_elsewhere_text"), kButtonsOk, -1);
    }
    if (LoadMacroList()) FillNameList(std::string());
    ShowSelectedMacro();
    EnableMacroControls(macros_ && macros_->Count() > 0);
    if (KeySetPanel* keySet = Page().KeySet()) keySet->SetMacroNames(MacroNames());
}

// With no macro selected, every trace of the last one is cleared so SaveEvents has nothing to
// write.
void MacroPanel::ShowSelectedMacro() {
    const int index = CurrentMacroIndex();
    if (index < 0) {
        unreadable_.clear();
        shownId_.clear();
        base_.clear();
        SetRows({}, std::nullopt);
        return;
    }
    EnableMacroControls(true);
    const MacroFileRead read = macros_->LoadEvents(static_cast<std::size_t>(index));
    shownId_ = CurrentMacroId();
    // The events as read become the merge base that SaveEvents compares the user's edits against.
    base_ = read.content.events;
    SetRows(read.content.events, std::nullopt);
    // An unreadable file leaves its error in unreadable_, which makes SaveEvents refuse to write
    // over it until another macro is shown or the file is reread.
    unreadable_ = read.state == JsonFileState::kUnreadable ? read.error : std::string();
    if (!unreadable_.empty()) ShowReason(unreadable_);
}

void MacroPanel::EnableMacroControls(bool on) {
    for (const char* name : kMacroControls) {
        if (QWidget* control = Find(QString::fromLatin1(name))) control->setEnabled(on);
    }
}

// Reloads first so the new macro is added to the list as it is on disk now; the new macro is
// selected, shown and named on the key tab and the keys.
void MacroPanel::AddMacro() {
    if (!LoadMacroList()) return;
    const MacroListResult added = macros_->Add();
    if (added.status == MacroListStatus::kFull) return;  // 50 macros: nothing changes
    if (!added) {
        ShowReason(added.reason);
        return;
    }
    FillNameList(macros_->Entries()[static_cast<std::size_t>(added.index)].id);
    ShowSelectedMacro();
    EnableMacroControls(true);
    if (KeySetPanel* keySet = Page().KeySet()) keySet->AddMacroName(QString::fromStdString(added.name));
    ShowMacroNamesOnKeys();
}

// Nothing is deleted without a message service or without OK to the first question.
void MacroPanel::DeleteMacro() {
    const PageServices& services = Page().Services();
    {
        const BusyScope busy(busy_);
        if (!services.message ||
            services.message(QStringLiteral("message_text_4"), kButtonsOkCancel, -1) != kAnswerOk) {
            return;
        }
    }
    // The index and device are read after the dialog, which could run while the selection changed.
    const int index = CurrentMacroIndex();
    KestrelUSBDevice* device = Page().Device();
    IKeysPart* keysPart = Page().KeysPart();
    if (index < 0 || device == nullptr) return;
    std::vector<KeyRecord> keys = keysPart != nullptr ? keysPart->KeyList() : std::vector<KeyRecord>();
    // A second question comes only when a key of the profile in use runs this macro.
    if (UsesMacro(keys, static_cast<std::size_t>(index))) {
        const BusyScope busy(busy_);
        if (services.message(QStringLiteral("message_text_2"), kButtonsOkCancel, -1) != kAnswerOk) return;
    }
    // The list fixes the keys of every profile file of the kind, the one
    // in use included, and removes the macro's file.
    bool keysChanged = false;
    // ForMacro finds the macro by id, so at is where it is now on disk, not the possibly stale
    // row; when the id is gone the status is kNoSuchMacro.
    const MacroListResult deleted = macros_->ForMacro(CurrentMacroId(), [&](std::size_t at) {
        keysChanged = FixUpKeysAfterMacroDeletion(keys, at);
        return macros_->Delete(at);
    });
    if (deleted.status == MacroListStatus::kNoSuchMacro) {
        ShowMacroGone();
        return;
    }
    if (!deleted) {
        ShowReason(deleted.reason);
        SyncNameList();
        return;
    }
    // After a delete the first macro is selected.
    FillNameList(std::string());
    ShowSelectedMacro();
    EnableMacroControls(macros_->Count() > 0);
    // The key tab drops the name at the position the list reported, so its names stay in step.
    if (KeySetPanel* keySet = Page().KeySet()) keySet->RemoveMacroName(deleted.index);
    if (keysChanged) {
        // The profile in memory takes the fixed keys from its file, so no
        // later save writes the old assignments back.
        DeviceService::ApplyProfile(*device, ProfileApply::kReload, profile::ui::PrimaryScreenSize(),
                                    profile::ui::kWindowLockWait);
        SaveKeysToDevice();
    } else {
        ShowMacroNamesOnKeys();
    }
}

// Renames to the edit's text, looked up by id. SyncNameList runs before the status checks so the
// list matches disk whatever the outcome.
void MacroPanel::RenameMacro() {
    auto* edit = Find<QLineEdit>(QStringLiteral("macro_edit_macroname"));
    const int index = CurrentMacroIndex();
    if (edit == nullptr || index < 0) return;
    const std::string text = edit->text().toStdString();
    const MacroListResult renamed =
        macros_->ForMacro(CurrentMacroId(), [&](std::size_t at) { return macros_->Rename(at, text); });
    if (renamed.status == MacroListStatus::kNoSuchMacro) {
        ShowMacroGone();
        return;
    }
    SyncNameList();
    // A blank name is ignored without a message.
    if (renamed.status == MacroListStatus::kNameBlank) return;
    if (renamed.status == MacroListStatus::kNameTaken) {
        const BusyScope busy(busy_);
        if (Page().Services().message) Page().Services().message(QStringLiteral("message_text_5"), kButtonsOk, -1);
        return;
    }
    if (!renamed) {
        ShowReason(renamed.reason);
        return;
    }
    const QString name = QString::fromStdString(renamed.name);
    // On success only the renamed row's text changes, so the selection stays put.
    if (QListWidgetItem* item = NameList()->item(renamed.index)) item->setText(name);
    // The edit is cleared only on success, so a refused name stays to be corrected.
    edit->clear();
    if (KeySetPanel* keySet = Page().KeySet()) keySet->RenameMacroName(renamed.index, name);
    // Keys that run the macro show its name.
    ShowMacroNamesOnKeys();
}

void MacroPanel::ImportMacro() {
    const PageServices& services = Page().Services();
    // Needs a macros part and an open-file service, and a list reread from disk to import into.
    if (Page().MacrosPart() == nullptr || !services.openFile || !LoadMacroList()) return;
    QString path;
    {
        const BusyScope busy(busy_);
        path = services.openFile(MacroFileFilter());
    }
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    // With 50 macros, or a file that is no macro, nothing is copied.
    const MacroListResult imported = macros_->Import(path.toStdString());
    if (!imported) {
        ShowReason(imported.reason);
        return;
    }
    // The imported macro is selected, shown and named on the key tab and the keys.
    FillNameList(macros_->Entries()[static_cast<std::size_t>(imported.index)].id);
    ShowSelectedMacro();
    EnableMacroControls(true);
    if (KeySetPanel* keySet = Page().KeySet()) keySet->AddMacroName(QString::fromStdString(imported.name));
    ShowMacroNamesOnKeys();
}

void MacroPanel::ExportMacro() {
    const PageServices& services = Page().Services();
    const int index = CurrentMacroIndex();
    // Needs a selected macro and a save-file service; an empty path below means cancelled.
    if (index < 0 || !services.saveFile) return;
    QString path;
    {
        const BusyScope busy(busy_);
        path = services.saveFile(MacroFileFilter());
    }
    if (path.isEmpty()) return;
    const std::string target = path.toStdString();
    const MacroListResult exported =
        macros_->ForMacro(CurrentMacroId(), [&](std::size_t at) { return macros_->Export(at, target); });
    if (exported.status == MacroListStatus::kNoSuchMacro) {
        ShowMacroGone();
        return;
    }
    // The list is resynced even on failure, since another program may have changed it.
    SyncNameList();
    if (!exported) ShowReason(exported.reason);
}

// Writes the profile to the device through the key tab when it exists.
void MacroPanel::SaveKeysToDevice() {
    if (KeySetPanel* keySet = Page().KeySet()) {
        keySet->SaveToDevice();
        return;
    }
    // The key tab was never opened: the same writes, with the same messages.
    KestrelUSBDevice* device = Page().Device();
    if (device == nullptr) return;
    const PageServices& services = Page().Services();
    const ApplyResult result = DeviceService::ApplyProfile(
        *device, ProfileApply::kSaveToDevice, profile::ui::PrimaryScreenSize(), profile::ui::kWindowLockWait);
    if (const std::optional<profile::ui::ApplyNotice> macros = profile::ui::MacroNotice(result);
        macros && services.message) {
        const BusyScope busy(busy_);
        // The notice's number is passed with its text key, for the message to show.
        services.message(QString::fromLatin1(macros->textKey), kButtonsOk, macros->number);
    }
}

void MacroPanel::ShowMacroNamesOnKeys() {
    // Applies only the macro names, with no screen size, so keys that run a macro show its current
    // name.
    if (KestrelUSBDevice* device = Page().Device())
        DeviceService::ApplyProfile(*device, ProfileApply::kMacroNames, {}, profile::ui::kWindowLockWait);
}

// Shows nothing for an empty reason or without a message service.
void MacroPanel::ShowReason(const std::string& reason) {
    const PageServices& services = Page().Services();
    if (!services.message || reason.empty()) return;
    const BusyScope busy(busy_);
    // What happened in the user's language; why, as the macro files say it.
    services.message(Text("macro_not_changed_text") + QLatin1Char('\n') + QString::fromStdString(reason), kButtonsOk,
                     -1);
}

// ---- The rows ----------------------------------------------------------------

MacroEventRow* MacroPanel::RowAt(std::size_t index) const {
    QListWidget* list = ActionList();
    if (list == nullptr || index >= static_cast<std::size_t>(list->count())) return nullptr;
    return qobject_cast<MacroEventRow*>(list->itemWidget(list->item(static_cast<int>(index))));
}

// events_ is replaced even without a list, so the data stays right. busy_ is held so any
// focus-loss notice raised while old rows are cleared and new ones built is taken by Handle
// without saving.
void MacroPanel::SetRows(std::vector<MacroEvent> events, std::optional<std::size_t> select) {
    const BusyScope busy(busy_);
    QListWidget* list = ActionList();
    events_ = std::move(events);
    if (list == nullptr) return;
    list->clear();
    for (std::size_t i = 0; i < events_.size(); ++i) InsertRow(i);
    SelectRow(select);
}

// Precondition: events_[index] already holds the new event; the item is inserted first and then
// given its widget, built from that event.
void MacroPanel::InsertRow(std::size_t index) {
    QListWidget* list = ActionList();
    if (list == nullptr || index >= events_.size()) return;
    auto* item = new QListWidgetItem();
    item->setSizeHint(QSize(0, MacroEventRow::kHeight));
    list->insertItem(static_cast<int>(index), item);
    auto* row = new MacroEventRow(events_[index]);
    // The list's rows are what assistive tools walk: each says its event.
    // (The index follows the item as rows move and dies with it.)
    item->setData(Qt::AccessibleTextRole, row->accessibleName());
    // A persistent index follows the item as rows are inserted or removed above it, and is invalid
    // once the item is gone, so late name changes are dropped.
    const QPersistentModelIndex at(list->model()->index(list->row(item), 0));
    connect(row, &MacroEventRow::AccessibleNameChanged, this, [list, at](const QString& name) {
        if (at.isValid()) list->model()->setData(at, name, Qt::AccessibleTextRole);
    });
    list->setItemWidget(item, row);
    // The row is found by its item each time, since moves and inserts change its position after
    // the connection is made.
    connect(row, &MacroEventRow::Entered, this, [this, list, item] {
        if (!Recording()) SelectRow(static_cast<std::size_t>(list->row(item)));
    });
}

// Removes only the list item and its widget; callers erase the matching entry of events_
// themselves.
void MacroPanel::RemoveRow(std::size_t index) {
    const BusyScope busy(busy_);
    QListWidget* list = ActionList();
    if (list == nullptr || index >= static_cast<std::size_t>(list->count())) return;
    delete list->takeItem(static_cast<int>(index));
}

// No index, or one past the end, clears both selection and current row, so SelectedRow then
// reports nothing.
void MacroPanel::SelectRow(std::optional<std::size_t> index) {
    QListWidget* list = ActionList();
    if (list == nullptr) return;
    if (!index || *index >= static_cast<std::size_t>(list->count())) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return;
    }
    QListWidgetItem* item = list->item(static_cast<int>(*index));
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
}

// An event counts as selected only when it is current, selected and within events_; any one
// missing gives nothing.
std::optional<std::size_t> MacroPanel::SelectedRow() const {
    QListWidget* list = ActionList();
    if (list == nullptr) return std::nullopt;
    const int row = list->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= events_.size() || !list->item(row)->isSelected()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(row);
}

// Copies each row's typed delay into events_ and writes it back in its normal form. Callers run it
// before any rebuild or reorder, so delays typed but not yet committed are not lost.
void MacroPanel::TakeDelayCells() {
    for (std::size_t i = 0; i < events_.size(); ++i) {
        MacroEventRow* row = RowAt(i);
        if (row == nullptr) continue;
        events_[i].delay = row->Delay();
        row->SetDelay(events_[i].delay);  // "007" or "" shows as the number
    }
    ShowSelectedDelay();
}

// The shared edit mirrors the selected row's delay and is disabled with no selection.
void MacroPanel::ShowSelectedDelay() {
    if (!selectedDelay_) return;
    const std::optional<std::size_t> selected = SelectedRow();
    MacroEventRow* row = selected ? RowAt(*selected) : nullptr;
    selectedDelay_->setEnabled(row != nullptr);
    selectedDelay_->setText(row ? QString::number(row->Delay()) : QString());
}

// Saves the rows into the shown macro, found by shownId_. The file's current events and the user's
// edit from base_ to events_ go to MergeMacroEdit; on success the merged events become the new
// base, and the rows are rebuilt only if the merge took in another program's changes. recorded is
// true only from StopRecording.
void MacroPanel::SaveEvents(bool recorded) {
    if (CurrentMacroIndex() < 0 || shownId_.empty()) return;
    TakeDelayCells();
    if (!unreadable_.empty()) {
        // The rows do not hold what the file held: writing them would lose it.
        ShowReason(unreadable_ + "; the macro was not saved over it");
        return;
    }
    const std::optional<std::size_t> selected = SelectedRow();
    std::optional<MacroEditMerge> merge;
    std::vector<MacroEvent> merged;
    const MacroListResult saved = macros_->ForMacro(shownId_, [&](std::size_t at) {
        return macros_->EditEvents(at, [&](std::vector<MacroEvent>& events) {
            merge = MergeMacroEdit(base_, events_, events);
            // An overlapping change makes the callback return an error, so EditEvents writes
            // nothing.
            if (!merge) return std::string("the macro was changed meanwhile at the same place");
            merged = events;
            return std::string();
        });
    });
    if (saved) {
        base_ = merged;
        // The selected row is mapped through the merge so it still points at the same event.
        if (merged != events_) SetRows(merged, selected ? std::optional(MergedRow(*merge, *selected)) : std::nullopt);
        SyncNameList();
        return;
    }
    // A macro that was not saved must not look saved.
    if (saved.status == MacroListStatus::kNoSuchMacro && recorded) {
        KeepRecordingAsNewMacro();
        return;
    }
    if (saved.status == MacroListStatus::kNoSuchMacro) {
        ShowMacroGone();
        return;
    }
    // Refused with no merge means the user's edit and the other program's change overlap.
    if (saved.status == MacroListStatus::kEventsRefused && !merge) {
        // The edit and another program's change overlap: the rows show the
        // file as it is, and the user makes the edit again on it.
        const PageServices& services = Page().Services();
        if (services.message) {
            const BusyScope busy(busy_);
            services.message(Text("macro_changed_elsewhere_text"), kButtonsOk, -1);
        }
        SyncNameList();
        ShowSelectedMacro();
        return;
    }
    ShowReason(saved.reason);
    SyncNameList();
}

// Creates a macro holding the rows, recording included, and selects and shows it. On failure the
// reason is shown and the panel moves to the first remaining macro.
void MacroPanel::KeepRecordingAsNewMacro() {
    // The id is gone, so the rows, recording included, become a new macro.
    const MacroListResult kept = macros_->AppendEvents(shownId_, events_);
    // The list's own notices are dropped; the user gets the message below instead.
    macros_->TakeNotices();  // said below, in the user's language
    if (!kept) {
        ShowReason(kept.reason);
        ShowMacroGone();
        return;
    }
    const PageServices& services = Page().Services();
    if (services.message) {
        const BusyScope busy(busy_);
        services.message(Text("macro_recording_kept_text").arg(QString::fromStdString(kept.name)), kButtonsOk, -1);
    }
    FillNameList(macros_->Entries()[static_cast<std::size_t>(kept.index)].id);
    ShowSelectedMacro();
    EnableMacroControls(true);
    if (KeySetPanel* keySet = Page().KeySet()) keySet->SetMacroNames(MacroNames());
    ShowMacroNamesOnKeys();
}

// Rereads the shown macro from disk without losing the selected row.
void MacroPanel::ReloadShownEvents() {
    const int index = CurrentMacroIndex();
    if (index < 0) return;
    const MacroFileRead read = macros_->LoadEvents(static_cast<std::size_t>(index));
    if (read.state == JsonFileState::kUnreadable) {
        ShowSelectedMacro();  // says why
        return;
    }
    // When the file still matches both the rows and the base nothing is rebuilt, so selection and
    // scroll stay put.
    if (read.content.events == events_ && read.content.events == base_) return;
    const std::optional<std::size_t> selected = SelectedRow();
    base_ = read.content.events;
    unreadable_.clear();
    SetRows(read.content.events, selected);
}

// True when keyboard focus is in the shared delay edit or in any row's delay cell.
bool MacroPanel::EditInProgress() const {
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return false;
    if (focus == selectedDelay_) return true;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (MacroEventRow* row = RowAt(i); row != nullptr && row->DelayCell() == focus) return true;
    }
    return false;
}

// With 5 rows and row 2 selected: up gives 1, top gives 0, down gives 3, bottom gives 4; up on row
// 0 or down on the last row gives no target. The event is erased and reinserted in both events_
// and the list. SaveEvents runs even when nothing moved, saving any typed delays.
void MacroPanel::MoveSelectedRow(const QString& button) {
    const std::optional<std::size_t> selected = SelectedRow();
    const std::size_t count = events_.size();
    std::optional<std::size_t> target;
    if (selected && *selected > 0) {
        if (Is(button, "macro_btn_uptop")) target = 0;
        if (Is(button, "macro_btn_up")) target = *selected - 1;
    }
    if (selected && *selected + 1 < count) {
        if (Is(button, "macro_btn_down")) target = *selected + 1;
        if (Is(button, "macro_btn_downbottom")) target = count - 1;
    }
    if (target) {
        TakeDelayCells();
        // Copied after TakeDelayCells, so the moved event keeps a delay typed into its row.
        const MacroEvent moved = events_[*selected];
        events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(*selected));
        RemoveRow(*selected);
        events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(*target), moved);
        InsertRow(*target);
        SelectRow(*target);
    }
    SaveEvents();
}

// With 3 rows, deleting row 2 selects the new last row 1; deleting the only row leaves nothing
// selected.
void MacroPanel::DeleteSelectedRow() {
    if (const std::optional<std::size_t> selected = SelectedRow()) {
        TakeDelayCells();
        events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(*selected));
        RemoveRow(*selected);
        // The row that took its place, or the new last one.
        if (!events_.empty()) SelectRow(std::min(*selected, events_.size() - 1));
    }
    SaveEvents();
}

// Saving an empty list through the merge empties the file unless another program added events
// meanwhile.
void MacroPanel::DeleteAllRows() {
    SetRows({}, std::nullopt);
    SaveEvents();
}

// Adds a pointer move whose distance comes from the button's edit; text that is not a number gives
// 0. The value is clamped to int so a huge entry is judged by MacroEventProblem instead of
// wrapping. The event takes the fixed delay, and a problem is shown instead of inserting.
void MacroPanel::InsertPointerMove(const QString& button) {
    for (const PointerMoveButton& move : kPointerMoveButtons) {
        if (!Is(button, move.button)) continue;
        if (CurrentMacroIndex() < 0) return;
        auto* edit = Find<QLineEdit>(QString::fromLatin1(move.distanceEdit));
        bool ok = false;
        const qlonglong entered = edit ? edit->text().trimmed().toLongLong(&ok) : 0;
        // A distance the device cannot take (it gets one byte) is refused
        // as ivractl refuses it, not cut to its low byte.
        const MacroEvent event{move.type,
                               static_cast<int>(std::clamp<qlonglong>(ok ? entered : 0, std::numeric_limits<int>::min(),
                                                                      std::numeric_limits<int>::max())),
                               move.down ? kActionDown : kActionUp, fixedDelay_};
        if (const std::string problem = MacroEventProblem(event); !problem.empty()) {
            ShowReason(problem);
            return;
        }
        InsertEvent(event);
        SaveEvents();
        return;
    }
}

// Returns false and changes nothing when the macro is full. The event goes after the selected row,
// or at the top with none: row 2 selected inserts at 3. The new row is selected, so a second
// insert follows it.
bool MacroPanel::InsertEvent(const MacroEvent& event) {
    if (events_.size() >= kMaxMacroEvents) return false;
    TakeDelayCells();
    const std::optional<std::size_t> selected = SelectedRow();
    const std::size_t at = selected ? *selected + 1 : 0;
    events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(at), event);
    InsertRow(at);
    SelectRow(at);
    return true;
}

// Only one action menu is open at a time. It is built from the window's skin folder; a window
// without a skin, or a menu that fails to build, opens nothing.
void MacroPanel::OpenActionMenu(QWidget* row) {
    if (row == nullptr || CurrentMacroIndex() < 0) return;
    if (menu_) menu_->close();  // a new menu replaces an open one
    QWidget* window = Root() ? Root()->window() : nullptr;
    auto* skin = qobject_cast<dui::WindowImplBase*>(window);
    if (skin == nullptr) return;
    QString error;
    menu_ = MacroActionMenu::Build(skin->GetSkinFolder(), window, &error);
    if (!menu_) return;
    connect(menu_, &MacroActionMenu::ItemChosen, this, &MacroPanel::OnMenuItem);
    menu_->Open(QCursor::pos());
}

// Item names are a button prefix, an underscore and down, up or click; "right_down" inserts a
// press with the right button's mask. An unknown suffix goes on to the next entry, and items
// matching no button may start a recording.
void MacroPanel::OnMenuItem(const QString& item) {
    if (Recording() || CurrentMacroIndex() < 0) return;
    for (const MenuButton& button : kMenuButtons) {
        const QString prefix = QString::fromLatin1(button.prefix);
        if (!item.startsWith(prefix + QLatin1Char('_'), Qt::CaseInsensitive)) continue;
        const QString what = item.mid(prefix.size() + 1).toLower();
        if (what == QLatin1String("down") || what == QLatin1String("up")) {
            InsertEvent(MouseButtonEvent(button.mask, what == QLatin1String("down"), fixedDelay_));
        } else if (what == QLatin1String("click")) {
            // A click is a press then a release; each InsertEvent selects its new row, so the
            // release lands right after the press.
            if (events_.size() + 2 > kMaxMacroEvents) return;  // a click is never half inserted
            InsertEvent(MouseButtonEvent(button.mask, true, fixedDelay_));
            InsertEvent(MouseButtonEvent(button.mask, false, fixedDelay_));
        } else {
            continue;
        }
        SaveEvents();
        return;
    }
    for (const MenuRecording& recording : kMenuRecordings) {
        if (!Is(item, recording.item)) continue;
        const RecordDelayMode mode =
            recording.mode.value_or(FixedTimeChosen() ? RecordDelayMode::kFixed : RecordDelayMode::kRealTime);
        StartRecording(mode, recording.placement);
        return;
    }
}

// ---- Recording ---------------------------------------------------------------

bool MacroPanel::FixedTimeChosen() const {
    // Missing checkbox counts as unchecked, giving real-time delays.
    auto* option = Find<QAbstractButton>(QStringLiteral("macro_check_time"));
    return option != nullptr && option->isChecked();
}

// Reads the fixed delay and writes it back in its normal form, so "0050" becomes "50", with the
// cursor at the end.
void MacroPanel::ReadFixedDelay() {
    auto* edit = Find<QLineEdit>(QStringLiteral("macro_fixed_time_edit"));
    if (edit == nullptr) return;
    const uint16_t delay = ParseDelayText(edit->text().trimmed().toStdString());  // clipped to 65535
    const QString shown = QString::number(delay);
    if (edit->text() != shown) {
        edit->setText(shown);
        edit->setCursorPosition(static_cast<int>(shown.size()));
    }
    fixedDelay_ = delay;
}

// Needs a selected macro and no recording running. Typed delays are committed first so the
// recorder works on current events. If the feed cannot start, the label says why and nothing is
// locked. On success the editing controls are locked, the start and stop buttons swap, and the
// page's recording lock is taken.
void MacroPanel::StartRecording(RecordDelayMode mode, RecordPlacement placement) {
    if (Recording() || CurrentMacroIndex() < 0) return;
    if (mode == RecordDelayMode::kFixed) ReadFixedDelay();
    TakeDelayCells();
    const PageServices& services = Page().Services();
    const std::vector<IInputSource*> sources =
        services.inputSources ? services.inputSources() : std::vector<IInputSource*>();
    if (!feed_->Start(sources, [this](const InputEvent& input) { OnInput(input); })) {
        ShowSourceState(false);
        return;
    }
    recorder_->Start(mode, placement, fixedDelay_);
    SetEditable(false);
    if (services.recordingLock) services.recordingLock(true);
    if (KeySetPanel* keySet = Page().KeySet()) keySet->EnableSaveButtons(true);
    ShowSourceState(true);
}

// Undoes StartRecording in reverse order, then saves with recorded set so a macro deleted
// meanwhile keeps the recording.
void MacroPanel::StopRecording() {
    if (!Recording()) return;
    feed_->Stop();
    recorder_->Stop();
    SetEditable(true);
    const PageServices& services = Page().Services();
    if (services.recordingLock) services.recordingLock(false);
    if (KeySetPanel* keySet = Page().KeySet()) keySet->EnableSaveButtons(false);
    ShowSourceState(false);
    SaveEvents(true);
}

// Input is dropped unless a recording runs and takingInput, when set, says yes.
void MacroPanel::OnInput(const InputEvent& input) {
    if (!Recording()) return;
    if (const auto& taking = Page().Services().takingInput; taking && !taking()) return;
    // Read before Record, which may change the recorder's state.
    const RecordPlacement placement = recorder_->Placement();
    // Record changes events_ itself; the rows below are brought in line with what it did.
    const MacroRecorder::Outcome outcome = recorder_->Record(input, events_, SelectedRow());
    using What = MacroRecorder::Outcome::What;
    if (outcome.what == What::kInserted) {
        InsertRow(outcome.index);
    } else if (outcome.what == What::kReplaced) {
        if (MacroEventRow* row = RowAt(outcome.index)) row->Show(events_[outcome.index]);
    } else {
        return;
    }
    // Record may change the delay of one other event, and its cell is refreshed too.
    if (outcome.delayChanged) {
        if (MacroEventRow* row = RowAt(*outcome.delayChanged)) row->SetDelay(events_[*outcome.delayChanged].delay);
    }
    // Recording before an event keeps that event selected, so the recorded
    // events stay in the order they came.
    SelectRow(placement == RecordPlacement::kBefore ? outcome.index + 1 : outcome.index);
}

// Locks or unlocks the editing controls and shows only one of the start and stop buttons.
void MacroPanel::SetEditable(bool on) {
    for (const char* name :
         {"macro_name_tab", "macro_action_list", "macro_tab_macroaction_edit", "macro_tab_macrodelay_edit"}) {
        if (QWidget* control = Find(QString::fromLatin1(name))) control->setEnabled(on);
    }
    if (QWidget* start = Find(QStringLiteral("macro_btn_starredio"))) start->setVisible(on);
    if (QWidget* stop = Find(QStringLiteral("macro_btn_stopredio"))) stop->setVisible(!on);
}

// While recording, the label names the source in use and any skipped ones. When stopped with no
// source but skipped ones, it says no source was found and lists them. Otherwise it is emptied and
// hidden.
void MacroPanel::ShowSourceState(bool recording) {
    auto* label = Find<QLabel>(QStringLiteral("macro_record_source_label"));
    if (label == nullptr) return;
    QStringList parts;
    if (recording) {
        parts << Text("macro_record_source_text").arg(feed_->SourceName());
    } else if (feed_->SourceName().isEmpty() && !feed_->SkippedSources().empty()) {
        parts << Text("macro_record_no_source_text");
    }
    if (recording || feed_->SourceName().isEmpty()) {
        for (const MacroInputFeed::Skipped& skipped : feed_->SkippedSources()) {
            parts << Text("macro_record_unavailable_text").arg(skipped.name, skipped.why);
        }
    }
    label->setText(parts.join(QLatin1Char(' ')));
    // The accessible name follows the text, so assistive tools read the same message.
    label->setAccessibleName(label->text());
    label->setVisible(!parts.isEmpty());
}

}  // namespace ivra::panels
