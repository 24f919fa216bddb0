/*
 * Edits the assignment of one device key and stores each change into the device's keys part as
 * soon as it is made. OpenKey takes the key's current and default assignments from the part.
 * ShowAssignment turns an assignment into control values through ShowKeyAssignment and
 * WriteFields. Each user change goes through Handle to Store, which reads the controls back with
 * ReadFields, builds the assignment with BuildKeyAssignment, checks it against the macro list and
 * passes it to StoreCurrent. position_ is -1 while no key is open, and every store does nothing
 * then. opened_ holds what Cancel returns to. Key capture runs on one input source at a time, and
 * a generation counter drops events from a capture that has been stopped.
 */
#include "panels/keyset/KeySetPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QThread>
#include <array>
#include <span>
#include <utility>

#include "profile/ApplyNotices.h"
#include "drivers/KestrelUSBDevice.h"
#include "dui/AccessibleNames.h"
#include "dui/LanguageResources.h"
#include "models/keys/KeyFunctionOptions.h"
#include "models/profile/MacroList.h"
#include "models/keys/ValueChecks.h"
#include "panels/PageContext.h"

namespace ivra::panels {
namespace {

// Looks up the current language's text for a key.
QString Tr(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromUtf8(key));
}

// The functions in the order the function combo lists them, with their
// language keys; the item's data is the function id.
struct FunctionItem {
    KeyFunctionId id;
    const char* textKey;
};
// The combo order. Because DPI and recoil entries may be left out, a combo index is not a function
// id; each item carries its id as data.
constexpr std::array<FunctionItem, 12> kFunctions = {{
    {KeyFunctionId::kDefault, "keyset_function_default"},
    {KeyFunctionId::kMouseButton, "keyset_function_mousekey"},
    {KeyFunctionId::kSwing, "keyset_function_swing"},
    {KeyFunctionId::kWheel, "keyset_function_wheel"},
    {KeyFunctionId::kDpi, "keyset_function_dpi"},
    {KeyFunctionId::kFire, "keyset_function_fire"},
    {KeyFunctionId::kKeyboardKey, "keyset_function_keyboard"},
    {KeyFunctionId::kMedia, "keyset_function_media"},
    {KeyFunctionId::kSystem, "keyset_function_system"},
    {KeyFunctionId::kMacro, "keyset_function_macro"},
    {KeyFunctionId::kRecoil, "keyset_function_recoil"},
    {KeyFunctionId::kCombination, "keyset_function_combination"},
}};

// Item texts of the option tables, in table order.
constexpr const char* kMouseButtonTexts[] = {"mouse_key_left", "mouse_key_middle", "mouse_key_right",
                                             "mouse_key_forward", "mouse_key_back"};
constexpr const char* kDpiTexts[] = {"mouse_key_DPI_add", "mouse_key_DPI_sub", "mouse_key_DPI_loop"};
constexpr const char* kSystemTexts[] = {"system_power", "system_sleep", "system_wake_up"};
constexpr const char* kMediaTexts[] = {"media_text",    "media_play",    "media_stop",  "media_prev",   "media_next",
                                       "media_vol_sub", "media_vol_add", "media_mute",  "web_text",     "web_refresh",
                                       "wed_stop",      "wed_back",      "wed_forward", "wed_favorite", "web_search",
                                       "media_mypc",    "media_calc",    "media_mail"};
constexpr const char* kCombinationTexts[] = {"keyset_combokey_0", "keyset_combokey_1", "keyset_combokey_2",
                                             "keyset_combokey_3", "keyset_combokey_4", "keyset_combokey_5",
                                             "keyset_combokey_6", "keyset_combokey_7", "keyset_combokey_8",
                                             "keyset_combokey_9", "keyset_combokey_10"};
constexpr const char* kSwingTexts[] = {"mouse_key_left_Swing", "mouse_key_right_Swing"};
constexpr const char* kWheelTexts[] = {"mouse_key_up_Swing", "mouse_key_down_Swing"};
constexpr const char* kMacroOverTexts[] = {"keyset_macro_over_0", "keyset_macro_over_1", "keyset_macro_over_2",
                                           "keyset_macro_over_3", "keyset_macro_over_4"};
constexpr const char* kGunTexts[] = {"gun_1_txt", "gun_2_txt", "gun_3_txt", "gun_4_txt"};

// The item counts are checked at compile time, so a table edit that changes a count shows up at
// build time.
static_assert(std::size(kMediaTexts) == 18 && std::size(kCombinationTexts) == 11);
// Gives one text per macro repeat mode, which makes kMacroRepeatCountItem the last item, the one
// that shows the cycle edit.
static_assert(std::size(kMacroOverTexts) == kMacroRepeatCountItem + 1);

// The names assistive technology reads for the controls: the language text
// of the label beside each.
constexpr dui::AccessibleKey kAccessibleNames[] = {
    {"keyset_function_combo", "keyset_function_text"},
    {"keyset_mousekey_combo", "keyset_mousekey_text"},
    {"keyset_mouseswing_combo", "keyset_swing_direction_text"},
    {"keyset_mouseswing_num_edit", "keyset_count_text"},
    {"keyset_mouseswing_delay_edit", "keyset_delay_text"},
    {"keyset_mouseswing_speed_edit", "keyset_speed_text"},
    {"keyset_mousewheel_combo", "keyset_wheel_direction_text"},
    {"keyset_mousewheel_num_edit", "keyset_count_text"},
    {"keyset_mousewheel_delay_edit", "keyset_delay_text"},
    {"keyset_mousewheel_speed_edit", "keyset_speed_text"},
    {"keyset_mousedpi_combo", "keyset_dpi_text"},
    {"keyset_mousefire_interval_edit", "keyset_interval_text"},
    {"keyset_mousefire_num_edit", "keyset_count_text"},
    {"keyset_keyboard_text_edit", "keyset_key_text"},
    {"keyset_media_combo", "keyset_media_text"},
    {"keyset_system_combo", "keyset_system_text"},
    {"keyset_macro_combo", "keyset_macro_text"},
    {"keyset_macro_over_combo", "keyset_macro_over_text"},
    {"keyset_macro_cycle_edit", "keyset_macro_cycle_text"},
    {"keyset_gunkey_combo", "keyset_gunkey_text"},
    {"keyset_combokey_combo", "keyset_combokey_text"},
    {"key_butt_keydefalut", "keyset_default_btn_text"},
    {"key_butt_keycancel", "keyset_cancel_btn_text"},
    {"key_butt_keysave", "keyset_apply_btn_text"},
    {"key_butt_prosave", "keyset_prosave_btn_text"},
    {"key_ComBox_check_0", "keyset_modifier_none"},
    {"key_ComBox_check_1", "keyset_modifier_ctrl"},
    {"key_ComBox_check_2", "keyset_modifier_shift"},
    {"key_ComBox_check_3", "keyset_modifier_alt"},
    {"key_ComBox_check_4", "keyset_modifier_win"},
};

// The combos whose choice is stored at once.
constexpr const char* kStoringCombos[] = {"keyset_mousekey_combo", "keyset_mouseswing_combo", "keyset_mousewheel_combo",
                                          "keyset_mousedpi_combo", "keyset_media_combo",      "keyset_system_combo",
                                          "keyset_macro_combo",    "keyset_gunkey_combo",     "keyset_combokey_combo"};

// The number edits; leaving one stores what it says.
constexpr const char* kNumberEdits[] = {
    "keyset_mouseswing_num_edit",     "keyset_mouseswing_delay_edit", "keyset_mouseswing_speed_edit",
    "keyset_mousewheel_num_edit",     "keyset_mousewheel_delay_edit", "keyset_mousewheel_speed_edit",
    "keyset_mousefire_interval_edit", "keyset_mousefire_num_edit",    "keyset_macro_cycle_edit"};

// Compares while ignoring case, because Handle gets the notice names as they arrive and does not
// lower-case them.
bool Is(const QString& name, const char* expected) {
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// The array size is deduced from the table, so no count has to be passed along with it.
template <std::size_t N>
bool IsAnyOf(const QString& name, const char* const (&names)[N]) {
    for (const char* candidate : names) {
        if (Is(name, candidate)) return true;
    }
    return false;
}

// Replaces the texts of a combo's items, keeping its selection; adds the
// items the first time.
void SetItemTexts(QComboBox* combo, std::span<const char* const> keys) {
    if (combo == nullptr) return;
    const QSignalBlocker blocker(combo);
    const int selected = combo->currentIndex();
    // A combo with a different item count, as on the first call, is refilled and left with no
    // selection. Otherwise its items are relabelled in place and its index restored, with signals
    // blocked so relabelling is not seen as a choice.
    if (combo->count() != static_cast<int>(keys.size())) {
        combo->clear();
        for (const char* key : keys) combo->addItem(Tr(key));
        combo->setCurrentIndex(-1);
        return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) combo->setItemText(static_cast<int>(i), Tr(keys[i]));
    combo->setCurrentIndex(selected);
}

// A missing combo reads as kNoItem; a combo with nothing chosen reads as -1.
int Item(const QComboBox* combo) {
    return combo ? combo->currentIndex() : kNoItem;
}

// The text is parsed by ParseDecimal; a missing edit reads as 0.
int Number(const QLineEdit* edit) {
    return edit ? ParseDecimal(edit->text().toStdString()) : 0;
}

void SetItem(QComboBox* combo, int item) {
    if (combo == nullptr) return;
    const QSignalBlocker blocker(combo);
    // An index outside the items clears the choice: item 5 in a combo of 3 shows nothing as
    // chosen.
    combo->setCurrentIndex(item >= 0 && item < combo->count() ? item : -1);
}

void SetNumber(QLineEdit* edit, int value) {
    if (edit == nullptr) return;
    const QSignalBlocker blocker(edit);
    edit->setText(QString::number(value));
}

}  // namespace

// Controls are bound before Retranslate fills them. The panel stays hidden, with its save buttons
// off, until a key is opened.
KeySetPanel::KeySetPanel(QWidget* root, PageContext& page) : PagePanel(root, page) {
    BindControls();
    Retranslate();
    if (Root() != nullptr) Root()->hide();
    EnableSaveButtons(false);
}

// Stops a running input source, because its callback holds a pointer to this panel.
KeySetPanel::~KeySetPanel() {
    StopCapture();
}

void KeySetPanel::BindControls() {
    functionCombo_ = Find<QComboBox>(QStringLiteral("keyset_function_combo"));
    functionPages_ = Find<QStackedWidget>(QStringLiteral("function_switch_tablayout"));
    mouseKeyCombo_ = Find<QComboBox>(QStringLiteral("keyset_mousekey_combo"));
    swingCombo_ = Find<QComboBox>(QStringLiteral("keyset_mouseswing_combo"));
    swingCount_ = Find<QLineEdit>(QStringLiteral("keyset_mouseswing_num_edit"));
    swingDelay_ = Find<QLineEdit>(QStringLiteral("keyset_mouseswing_delay_edit"));
    swingSpeed_ = Find<QLineEdit>(QStringLiteral("keyset_mouseswing_speed_edit"));
    wheelCombo_ = Find<QComboBox>(QStringLiteral("keyset_mousewheel_combo"));
    wheelCount_ = Find<QLineEdit>(QStringLiteral("keyset_mousewheel_num_edit"));
    wheelDelay_ = Find<QLineEdit>(QStringLiteral("keyset_mousewheel_delay_edit"));
    wheelSpeed_ = Find<QLineEdit>(QStringLiteral("keyset_mousewheel_speed_edit"));
    dpiCombo_ = Find<QComboBox>(QStringLiteral("keyset_mousedpi_combo"));
    fireInterval_ = Find<QLineEdit>(QStringLiteral("keyset_mousefire_interval_edit"));
    fireCount_ = Find<QLineEdit>(QStringLiteral("keyset_mousefire_num_edit"));
    keyEdit_ = Find<QLineEdit>(QStringLiteral("keyset_keyboard_text_edit"));
    captureText_ = Find<QLabel>(QStringLiteral("keyset_capture_source_text"));
    // Five modifier options, 0..4, matching none, Ctrl, Shift, Alt and Win in the accessible
    // names. They are read and written only as a group.
    for (int k = 0; k < 5; ++k) {
        modifiers_[k] = Find<QAbstractButton>(QStringLiteral("key_ComBox_check_%1").arg(k));
    }
    mediaCombo_ = Find<QComboBox>(QStringLiteral("keyset_media_combo"));
    systemCombo_ = Find<QComboBox>(QStringLiteral("keyset_system_combo"));
    macroCombo_ = Find<QComboBox>(QStringLiteral("keyset_macro_combo"));
    macroOverCombo_ = Find<QComboBox>(QStringLiteral("keyset_macro_over_combo"));
    macroCycleLayout_ = Find(QStringLiteral("keyset_macro_cycle_layout"));
    macroCycleEdit_ = Find<QLineEdit>(QStringLiteral("keyset_macro_cycle_edit"));
    gunCombo_ = Find<QComboBox>(QStringLiteral("keyset_gunkey_combo"));
    combinationCombo_ = Find<QComboBox>(QStringLiteral("keyset_combokey_combo"));
    // Apply, Cancel and profile save are enabled and disabled together by EnableSaveButtons.
    saveButtons_[0] = Find<QAbstractButton>(QStringLiteral("key_butt_keysave"));
    saveButtons_[1] = Find<QAbstractButton>(QStringLiteral("key_butt_keycancel"));
    saveButtons_[2] = Find<QAbstractButton>(QStringLiteral("key_butt_prosave"));
    // The key edit shows the captured key's label; typing into it would
    // only put stray characters there.
    if (keyEdit_) keyEdit_->setReadOnly(true);
}

void KeySetPanel::Retranslate() {
    dui::LanguageResources::Instance().ReloadText(Root());
    FillFunctionCombo();
    SetItemTexts(mouseKeyCombo_, kMouseButtonTexts);
    SetItemTexts(dpiCombo_, kDpiTexts);
    SetItemTexts(systemCombo_, kSystemTexts);
    SetItemTexts(mediaCombo_, kMediaTexts);
    SetItemTexts(combinationCombo_, kCombinationTexts);
    SetItemTexts(swingCombo_, kSwingTexts);
    SetItemTexts(wheelCombo_, kWheelTexts);
    SetItemTexts(macroOverCombo_, kMacroOverTexts);
    SetItemTexts(gunCombo_, kGunTexts);
    dui::SetAccessibleKeys(Root(), kAccessibleNames);
    // While a capture runs, its status text is left in place and not replaced by the idle text.
    if (captureSource_ == nullptr) ShowCaptureState(Tr("keyset_capture_idle_text"));
}

void KeySetPanel::FillFunctionCombo() {
    if (!functionCombo_) return;
    const QSignalBlocker blocker(functionCombo_);
    // The choice is kept by function id, not by index. Without DPI the Fire entry moves from index
    // 5 to 4, and findData still finds it. A function no longer offered ends up with nothing
    // chosen.
    const QVariant selected = functionCombo_->currentData();
    functionCombo_->clear();
    for (const FunctionItem& item : kFunctions) {
        // DPI keys only where the device has DPI stages, recoil patterns
        // only where it has recoil patterns.
        if (!dpiStages_ && item.id == KeyFunctionId::kDpi) continue;
        if (!recoilGuns_ && item.id == KeyFunctionId::kRecoil) continue;
        functionCombo_->addItem(Tr(item.textKey), static_cast<int>(item.id));
    }
    functionCombo_->setCurrentIndex(selected.isValid() ? functionCombo_->findData(selected) : -1);
}

// True only if the function is in the combo as filled for this device.
bool KeySetPanel::OffersFunction(int functionId) const {
    return functionCombo_ && functionCombo_->findData(functionId) >= 0;
}

IKeysPart* KeySetPanel::Keys() const {
    return Page().KeysPart();
}

// Empty when the device has no macros part; callers then skip the macro list.
std::string KeySetPanel::MacroFolder() const {
    IMacrosPart* macros = Page().MacrosPart();
    return macros != nullptr ? macros->MacroFolder() : std::string();
}

// The DPI and recoil entries depend on the device's capabilities, which are read again every time
// the settings are shown.
void KeySetPanel::ShowSettings() {
    const bool dpiStages = Page().Device() != nullptr && Page().Device()->Capabilities().dpi.stages > 0;
    const bool recoilGuns = Page().Device() != nullptr && Page().Device()->Capabilities().recoil.guns > 0;
    if (dpiStages != dpiStages_ || recoilGuns != recoilGuns_) {
        dpiStages_ = dpiStages;
        recoilGuns_ = recoilGuns;
        FillFunctionCombo();
    }
    Retranslate();
    ReloadMacroNames();
    // The settings were replaced: the key shown is no longer what the
    // profile says, so the panel closes until a key is chosen again.
    StopCapture();
    // With position_ at -1, Store, StoreCurrent and RevertKey do nothing until OpenKey is called
    // again.
    position_ = -1;
    if (Root() != nullptr) Root()->hide();
    EnableSaveButtons(false);
}

void KeySetPanel::ReloadMacroNames() {
    const std::string folder = MacroFolder();
    // Without a macro folder the names already shown are kept.
    if (folder.empty()) return;
    MacroList list(folder);
    if (!list.Load()) return;  // an unreadable list leaves the names shown
    QStringList names;
    for (const std::string& name : list.Names()) names << QString::fromStdString(name);
    SetMacroNames(names);
}

// Sorts notices first by type, then by control name; it returns false for any notice it does not
// act on.
bool KeySetPanel::Handle(const PanelNotice& notice) {
    const QString& name = notice.name;
    if (notice.type == QLatin1String("itemselect")) {
        if (Is(name, "keyset_function_combo")) {
            const int id = functionCombo_ ? functionCombo_->currentData().toInt() : kNoItem;
            SelectFunctionPage(id);
            // Switching to the keyboard function clears the key and the modifier, so a key from
            // before is not stored again until one is captured.
            if (id == static_cast<int>(KeyFunctionId::kKeyboardKey)) {
                ShowKeyLabel({});
                SelectModifier(kNoItem);
            }
            Store();
        } else if (Is(name, "keyset_macro_over_combo")) {
            // The cycle edit is shown only for the repeat-count mode, and ReadFields reports
            // whether it is shown.
            if (macroCycleLayout_) macroCycleLayout_->setVisible(Item(macroOverCombo_) == kMacroRepeatCountItem);
            Store();
        } else if (IsAnyOf(name, kStoringCombos)) {
            Store();
        } else {
            return false;
        }
        return true;
    }
    if (notice.type == QLatin1String("selectchanged")) {
        if (!name.startsWith(QLatin1String("key_ComBox_check_"), Qt::CaseInsensitive)) return false;
        // Only the option that became selected counts; the group's
        // deselections arrive as well.
        if (notice.wParam != 0) {
            SelectModifier(notice.number);
            Store();
        }
        return true;
    }
    if (notice.type == QLatin1String("click")) {
        if (Is(name, "key_butt_keysave")) {
            Store();
        } else if (Is(name, "key_butt_keydefalut")) {
            // Shows the defaults without storing them. Apply (key_butt_keysave) then stores what
            // the controls show.
            ShowAssignment(defaults_);
            EnableSaveButtons(true);
        } else if (Is(name, "key_butt_keycancel")) {
            RevertKey();
        } else if (Is(name, "key_butt_prosave")) {
            SaveToDevice();
        } else {
            return false;
        }
        return true;
    }
    if (Is(name, "keyset_keyboard_text_edit")) {
        // Focusing the key edit, or pressing Return in it, starts listening for a key; leaving the
        // edit stops it.
        if (notice.type == QLatin1String("setfocus") || notice.type == QLatin1String("return")) {
            StartCapture();
        } else if (notice.type == QLatin1String("killfocus")) {
            StopCapture();
        } else {
            return false;
        }
        return true;
    }
    // Each number edit is stored when it loses the focus, not while it is typed in.
    if (notice.type == QLatin1String("killfocus") && IsAnyOf(name, kNumberEdits)) {
        Store();
        return true;
    }
    return false;
}

// The panel is shown even for a position outside the key list, but position_ then stays -1, so
// nothing can be stored.
void KeySetPanel::OpenKey(int position) {
    IKeysPart* part = Keys();
    if (part == nullptr) return;
    if (Root() != nullptr) Root()->show();
    const std::vector<KeyRecord> keys = part->KeyList();
    if (position < 0 || static_cast<std::size_t>(position) >= keys.size()) {
        position_ = -1;
        return;
    }
    position_ = position;
    current_ = keys[static_cast<std::size_t>(position)].current;
    defaults_ = keys[static_cast<std::size_t>(position)].defaults;
    // A snapshot of the key as opened, which Cancel restores and a successful device save
    // replaces.
    opened_ = current_;
    ShowAssignment(current_);
}

void KeySetPanel::RevertKey() {
    if (position_ < 0) return;
    // Every change was stored at once, so the revert is a store as well:
    // the assignment the key had when it was opened goes back into the
    // key, and the panel shows it.
    ShowAssignment(opened_);
    current_ = opened_;
    StoreCurrent();
    EnableSaveButtons(false);
}

// Reads the controls into the fields that BuildKeyAssignment and ShowKeyAssignment use.
KeySetFields KeySetPanel::ReadFields() const {
    KeySetFields fields;
    fields.functionId =
        functionCombo_ && functionCombo_->currentIndex() >= 0 ? functionCombo_->currentData().toInt() : kNoItem;
    fields.mouseButtonItem = Item(mouseKeyCombo_);
    fields.swing = {Item(swingCombo_), Number(swingCount_), Number(swingDelay_), Number(swingSpeed_)};
    fields.wheel = {Item(wheelCombo_), Number(wheelCount_), Number(wheelDelay_), Number(wheelSpeed_)};
    fields.dpiItem = Item(dpiCombo_);
    fields.fireInterval = Number(fireInterval_);
    fields.fireCount = Number(fireCount_);
    fields.modifierOption = kNoItem;
    // The first checked modifier counts; with none checked it stays kNoItem.
    for (int k = 0; k < 5; ++k) {
        if (modifiers_[k] && modifiers_[k]->isChecked()) {
            fields.modifierOption = k;
            break;
        }
    }
    // The stored label is the language key kept in keyLabelKey_, not the translated text in the
    // edit.
    if (keyEdit_ && !keyEdit_->text().isEmpty()) fields.keyLabel = keyLabelKey_;
    fields.mediaItem = Item(mediaCombo_);
    fields.systemItem = Item(systemCombo_);
    fields.macroItem = Item(macroCombo_);
    fields.macroOverItem = Item(macroOverCombo_);
    fields.macroCount = Number(macroCycleEdit_);
    // isHidden tests only the layout's own flag, so the result holds even while the whole panel is
    // hidden.
    fields.macroCountShown = macroCycleLayout_ && !macroCycleLayout_->isHidden();
    fields.gunItem = Item(gunCombo_);
    fields.combinationItem = Item(combinationCombo_);
    return fields;
}

// Each setter blocks its control's signals, so writing the fields triggers no notice and no Store.
// The function combo is set by ShowAssignment instead.
void KeySetPanel::WriteFields(const KeySetFields& fields) {
    SetItem(mouseKeyCombo_, fields.mouseButtonItem);
    SetItem(swingCombo_, fields.swing.directionItem);
    SetNumber(swingCount_, fields.swing.count);
    SetNumber(swingDelay_, fields.swing.delay);
    SetNumber(swingSpeed_, fields.swing.speed);
    SetItem(wheelCombo_, fields.wheel.directionItem);
    SetNumber(wheelCount_, fields.wheel.count);
    SetNumber(wheelDelay_, fields.wheel.delay);
    SetNumber(wheelSpeed_, fields.wheel.speed);
    SetItem(dpiCombo_, fields.dpiItem);
    SetNumber(fireInterval_, fields.fireInterval);
    SetNumber(fireCount_, fields.fireCount);
    SelectModifier(fields.modifierOption);
    ShowKeyLabel(fields.keyLabel);
    SetItem(mediaCombo_, fields.mediaItem);
    SetItem(systemCombo_, fields.systemItem);
    SetItem(macroCombo_, fields.macroItem);
    SetItem(macroOverCombo_, fields.macroOverItem);
    SetNumber(macroCycleEdit_, fields.macroCount);
    if (macroCycleLayout_) macroCycleLayout_->setVisible(fields.macroCountShown);
    SetItem(gunCombo_, fields.gunItem);
    SetItem(combinationCombo_, fields.combinationItem);
}

void KeySetPanel::ShowAssignment(const AssignmentSlot& slot) {
    // ShowKeyAssignment is given the fields as the controls hold them and fills them in from the
    // slot. When it returns true, that slot becomes current_.
    KeySetFields fields = ReadFields();
    const int macros = macroCombo_ ? macroCombo_->count() : 0;
    if (ShowKeyAssignment(slot, defaults_, macros, fields)) current_ = slot;
    WriteFields(fields);
    if (!functionCombo_) return;
    const QSignalBlocker blocker(functionCombo_);
    // A function is shown as chosen only if this combo offers it; showing it also shows the panel.
    if (fields.functionId != kNoItem && OffersFunction(fields.functionId)) {
        if (Root() != nullptr) Root()->show();
        functionCombo_->setCurrentIndex(functionCombo_->findData(fields.functionId));
        SelectFunctionPage(fields.functionId);
    } else {
        // A function this panel does not offer: none is shown as chosen.
        functionCombo_->setCurrentIndex(-1);
    }
}

void KeySetPanel::SelectFunctionPage(int functionId) {
    // The stacked pages are ordered by function id, so the id is the page index; ids beyond the
    // pages are ignored.
    if (functionPages_ && functionId >= 0 && functionId < functionPages_->count()) {
        functionPages_->setCurrentIndex(functionId);
    }
}

// An option outside 0..4, such as kNoItem, leaves all five unchecked.
void KeySetPanel::SelectModifier(int option) {
    for (int k = 0; k < 5; ++k) {
        if (!modifiers_[k]) continue;
        const QSignalBlocker blocker(modifiers_[k]);
        modifiers_[k]->setChecked(k == option);
    }
}

void KeySetPanel::ShowKeyLabel(const std::string& labelKey) {
    // The language key is kept so ReadFields can store it; the edit shows its translation, or
    // nothing for an empty key.
    keyLabelKey_ = labelKey;
    if (!keyEdit_) return;
    const QSignalBlocker blocker(keyEdit_);
    keyEdit_->setText(labelKey.empty() ? QString() : Tr(labelKey.c_str()));
}

void KeySetPanel::Store() {
    // Does nothing unless a key is open and there is a keys part.
    if (Keys() == nullptr || position_ < 0) return;
    const AssignmentSlot chosen = BuildKeyAssignment(ReadFields(), current_, defaults_);
    // The macro list may have changed since the choices were filled in: an
    // assignment the device cannot run is refused as ivractl refuses it.
    if (IsMacroAssignment(chosen.Bytes())) {
        // The macro list is read from disk at every store, so a refusal matches what is in the
        // folder now.
        MacroList macros(MacroFolder());
        const std::size_t macroCount = macros.Load() ? macros.Count() : 0;
        if (const std::string problem = AssignmentProblem(chosen.Bytes(), macroCount); !problem.empty()) {
            const PageServices& services = Page().Services();
            if (services.message) {
                services.message(Tr("keyset_value_refused_text") + QLatin1Char('\n') + QString::fromStdString(problem),
                                 1, -1);
            }
            return;
        }
    }
    // Only an assignment that passes the check replaces current_; a refused one leaves current_
    // and the controls as they are.
    current_ = chosen;
    StoreCurrent();
    EnableSaveButtons(true);
}

void KeySetPanel::StoreCurrent() {
    IKeysPart* part = Keys();
    if (part == nullptr || position_ < 0) return;
    // The device gets the key at once as well. Whether it got there is not
    // shown here: when that write fails the change is still in the profile,
    // and "key_butt_prosave" writes it again and says whether it got there.
    const ChangeResult result = part->SetKeyAssignment(position_, current_.Bytes());
    // The key list is read back to see whether the part kept exactly these bytes.
    const std::vector<KeyRecord> keys = part->KeyList();
    const bool kept = static_cast<std::size_t>(position_) < keys.size() &&
                      keys[static_cast<std::size_t>(position_)].current.Bytes() == current_.Bytes();
    // A mouse refuses to take the left click from its last button that has
    // it; the page keeps showing what the button does.
    const KestrelUSBDevice* device = Page().Device();
    // On a device with named keys, a refusal resyncs current_ and the controls to what the part
    // holds, and shows its own message instead of the store failure.
    if (!result.accepted && device != nullptr && !device->Capabilities().namedKeys.empty()) {
        if (static_cast<std::size_t>(position_) < keys.size())
            current_ = keys[static_cast<std::size_t>(position_)].current;
        ShowAssignment(current_);
        ShowMessage("message_text_6");
        return;
    }
    // A change that is not in the profile file is lost with the next load.
    if (!result.accepted || !kept || !result.saved) ShowMessage("keyset_store_failed_text");
}

// Applies the whole profile to the device in save mode, then gives one message for each part that
// fell short: macros, keys, profile. It returns true only if none did.
bool KeySetPanel::SaveToDevice() {
    KestrelUSBDevice* device = Page().Device();
    if (device == nullptr || Keys() == nullptr) return false;
    const ApplyResult result = DeviceService::ApplyProfile(
        *device, ProfileApply::kSaveToDevice, profile::ui::PrimaryScreenSize(), profile::ui::kWindowLockWait);
    bool ok = true;
    if (const std::optional<profile::ui::ApplyNotice> macros = profile::ui::MacroNotice(result)) {
        ShowMessage(macros->textKey, macros->number);
        ok = false;
    }
    // The keys count as saved only once the device has them.
    if (const PartResult* keys = result.Find(DevicePart::kKeys);
        keys == nullptr || keys->outcome != PartOutcome::kWritten) {
        ShowMessage("keyset_keys_not_written_text");
        ok = false;
    }
    if (profile::ui::PartNotWritten(result, DevicePart::kProfile)) {
        ShowMessage("keyset_store_failed_text");
        ok = false;
    }
    // The buttons stay enabled while something is not on the device, so the
    // user can try again. What was saved is what Cancel returns to.
    EnableSaveButtons(!ok);
    if (ok) opened_ = current_;
    return ok;
}

// The buttons are held as QPointer, so any that were destroyed are skipped.
void KeySetPanel::EnableSaveButtons(bool on) {
    for (const QPointer<QAbstractButton>& button : saveButtons_) {
        if (button) button->setEnabled(on);
    }
}

// Refills the macro names with nothing chosen.
void KeySetPanel::SetMacroNames(const QStringList& names) {
    if (!macroCombo_) return;
    const QSignalBlocker blocker(macroCombo_);
    macroCombo_->clear();
    macroCombo_->addItems(names);
    macroCombo_->setCurrentIndex(-1);
}

// The name is appended at the end, so the indexes of the names already there stay valid and the
// choice is kept.
void KeySetPanel::AddMacroName(const QString& name) {
    if (!macroCombo_) return;
    const QSignalBlocker blocker(macroCombo_);
    const int selected = macroCombo_->currentIndex();
    macroCombo_->addItem(name);
    macroCombo_->setCurrentIndex(selected);
}

// An empty name, or an index outside the items, is ignored.
void KeySetPanel::RenameMacroName(int index, const QString& name) {
    if (!macroCombo_ || name.isEmpty() || index < 0 || index >= macroCombo_->count()) return;
    macroCombo_->setItemText(index, name);
}

// The names after the index move down by one.
void KeySetPanel::RemoveMacroName(int index) {
    if (!macroCombo_ || index < 0 || index >= macroCombo_->count()) return;
    const QSignalBlocker blocker(macroCombo_);
    macroCombo_->removeItem(index);
}

// ---- Key capture -------------------------------------------------------------

void KeySetPanel::StartCapture() {
    // Any earlier capture is stopped first. The sources are tried in order and the first one that
    // starts is kept; each one that refuses is listed with its reason.
    StopCapture();
    const PageServices& services = Page().Services();
    const std::vector<IInputSource*> sources =
        services.inputSources ? services.inputSources() : std::vector<IInputSource*>{};
    // The callback carries the generation at start, and StopCapture raises it, so events from this
    // capture are dropped once it is stopped.
    const uint64_t generation = captureGeneration_;
    QStringList unavailable;
    for (IInputSource* source : sources) {
        if (source == nullptr) continue;
        const bool started = source->Start([this, generation](const InputEvent& event) {
            // An event on the panel's thread is handled at once; one from another thread is queued
            // onto the panel's thread.
            if (QThread::currentThread() == thread()) {
                OnCaptured(generation, event);
            } else {
                // A source with a thread of its own: the panel lives on the
                // UI thread.
                QMetaObject::invokeMethod(
                    this, [this, generation, event] { OnCaptured(generation, event); }, Qt::QueuedConnection);
            }
        });
        if (started) {
            captureSource_ = source;
            break;
        }
        // Each refusal is listed as "name: reason", with "-" when the source gives no reason, and
        // the entries are joined with "; ".
        const std::string why = source->Unavailable();
        unavailable << QStringLiteral("%1: %2").arg(QString::fromStdString(source->Name()),
                                                    QString::fromStdString(why.empty() ? "-" : why));
    }
    QString text = captureSource_
                       ? Tr(captureSource_->Global() ? "keyset_capture_source_text" : "keyset_capture_window_text")
                             .arg(QString::fromStdString(captureSource_->Name()))
                       : Tr("keyset_capture_none_text");
    if (!unavailable.isEmpty()) {
        text += QLatin1Char('\n') + Tr("keyset_capture_unavailable_text").arg(unavailable.join(QStringLiteral("; ")));
    }
    ShowCaptureState(text);
}

void KeySetPanel::StopCapture() {
    // The generation is raised even without a source, so an event already queued from a capture
    // that failed or ended is dropped.
    ++captureGeneration_;
    if (captureSource_ == nullptr) return;
    // captureSource_ is cleared before Stop, so an event arriving during Stop finds no capture and
    // is ignored.
    IInputSource* source = std::exchange(captureSource_, nullptr);
    source->Stop();
    ShowCaptureState(Tr("keyset_capture_idle_text"));
}

void KeySetPanel::OnCaptured(uint64_t generation, const InputEvent& event) {
    if (generation != captureGeneration_ || captureSource_ == nullptr) return;
    // When the page's takingInput service says no, the event is ignored.
    if (const auto& taking = Page().Services().takingInput; taking && !taking()) return;
    // Key downs only: releasing the modifier of a combination after its key
    // would otherwise replace the combination with the modifier alone.
    if (event.kind != InputEvent::Kind::kKey || !event.down || !event.scan) return;
    KeySetFields fields = ReadFields();
    // An event CaptureKey does not turn into an assignment changes nothing.
    const std::optional<AssignmentSlot> captured = CaptureKey(*event.scan, current_, fields);
    if (!captured) return;
    current_ = *captured;
    // The modifier and label are set in the controls before Store, because Store builds the
    // assignment from what ReadFields finds there.
    SelectModifier(fields.modifierOption);
    ShowKeyLabel(fields.keyLabel);
    Store();
}

// The status appears both in the label and in the key edit's tooltip.
void KeySetPanel::ShowCaptureState(const QString& text) {
    if (captureText_) captureText_->setText(text);
    if (keyEdit_) keyEdit_->setToolTip(text);
}

void KeySetPanel::ShowMessage(const char* textKey, int number) {
    const PageServices& services = Page().Services();
    // Passes the language key itself; the message service looks up its text.
    if (services.message) services.message(QString::fromUtf8(textKey), 1, number);
}

}  // namespace ivra::panels
