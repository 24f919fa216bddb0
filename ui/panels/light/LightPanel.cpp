/*
 * Shows the device's lighting settings in the skin's controls and turns the skin's notices into
 * changes to them. ShowSettings reads the lighting part and the device's capabilities and rebuilds
 * the effect combo only when the names, their visibility or the slider maxima changed. It then
 * pushes the stored values into the controls with their signals blocked, and ApplyLayoutRule
 * enables or hides the groups the current effect uses. Handle dispatches each notice by type to an
 * On* handler. The handler reads the stored settings, changes one field and hands them to
 * WriteLight or WriteMusicLight, which re-show what the part then holds, so the controls always
 * mirror the stored state and a failure is reported through Say.
 */
#include "panels/light/LightPanel.h"

#include <QAbstractButton>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>

#include "base/DebugOutput.h"
#include "base/TextHelpers.h"
#include "controls/ColourPaletteUI.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/SelectPanelUI.h"
#include "drivers/KestrelUSBDevice.h"
#include "dui/AccessibleNames.h"
#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"
#include "models/lighting/LightSections.h"
#include "panels/PageContext.h"
#include "panels/light/LightLayoutRules.h"

namespace ivra::panels {
namespace {

// Height in pixels of each row in the effect list, set as a size hint with width 0 so that only
// the height is asked for.
constexpr int kEffectItemHeight = 30;
// Preset buttons are numbered 0 to 6 under each prefix, "color_option_" and "audiocolor_option_".
constexpr int kPresetCount = 7;
// Highest value a colour component edit accepts; TakeComponent clamps typed values into 0..255.
constexpr int kComponentMax = 255;

// Controls named by the language text of what they are or do.
constexpr dui::AccessibleKey kAccessibleNames[] = {
    {"light_combo_modeSelect", "light_effect_title_text"},
    {"light_combo_ZZCCmodeSelect", "light_colour_preset_title_text"},
    {"light_combo_custommodeSelect", "light_custom_group_title_text"},
    {"light_combo_audiomodeSelect", "light_music_mode_title_text"},
    {"deng_light_slider", "light_brightness_text"},
    {"deng_speed_slider", "light_speed_text"},
    {"deng_edit_R", "light_red_text"},
    {"deng_edit_G", "light_green_text"},
    {"deng_edit_B", "light_blue_text"},
    {"deng_audioedit_R", "light_music_red_text"},
    {"deng_audioedit_G", "light_music_green_text"},
    {"deng_audioedit_B", "light_music_blue_text"},
    {"deng_Color_Pallet", "light_palette_text"},
    {"deng_audioColor_Pallet", "light_music_palette_text"},
    {"deng_colordp_btn", "light_colour_shown_text"},
    {"deng_audiocolordp_btn", "light_music_colour_shown_text"},
    {"deng_7color_check", "light_multicolour_text"},
    {"deng_7audiocolor_check", "light_music_multicolour_text"},
    {"audio_BkColor_check", "light_music_background_text"},
    {"audio_FgColor_check", "light_music_foreground_text"},
    {"custom_bright_color_btn", "light_custom_paint_text"},
    {"custom_off_color_btn", "light_custom_off_text"},
    {"Close_bkColor_btn", "light_custom_clear_text"},
    {"deng_same_mode", "light_same_mode_text"},
};

// The edits of a colour, red first.
constexpr const char* kColourEdits[] = {"deng_edit_R", "deng_edit_G", "deng_edit_B"};
// Same red, green, blue order as kColourEdits, so an EditIndex result picks the same component for
// either light.
constexpr const char* kMusicEdits[] = {"deng_audioedit_R", "deng_audioedit_G", "deng_audioedit_B"};

// Notice names are compared case-insensitively, so "Deng_Edit_R" matches "deng_edit_R".
bool Is(const QString& name, const char* control) {
    return name.compare(QLatin1String(control), Qt::CaseInsensitive) == 0;
}

// Returns the component the edit stands for: 0 red, 1 green, 2 blue, or -1 when the name is none
// of the three; "deng_edit_G" against kColourEdits gives 1.
int EditIndex(const QString& name, const char* const (&edits)[3]) {
    for (int i = 0; i < 3; ++i) {
        if (Is(name, edits[i])) return i;
    }
    return -1;
}

// qRgb makes the value fully opaque, so ColourOf(RgbOf(c)) gives back c.
QRgb RgbOf(light::Rgb colour) {
    return qRgb(colour.red, colour.green, colour.blue);
}

// The alpha channel of the QRgb is dropped; the stored colour has only three components.
light::Rgb ColourOf(QRgb colour) {
    return {static_cast<uint8_t>(qRed(colour)), static_cast<uint8_t>(qGreen(colour)),
            static_cast<uint8_t>(qBlue(colour))};
}

// The shared language resources that turn language keys into the current language's texts.
dui::LanguageResources& Texts() {
    return dui::LanguageResources::Instance();
}

// Fills a combo with items whose texts are language keys; the items keep
// their keys so that a language change translates them again.
void FillKeyed(QComboBox* combo, const QStringList& keys) {
    if (combo == nullptr) return;
    // The combo emits no change signals while it is cleared and refilled, so rebuilding it is not
    // reported as a selection.
    const QSignalBlocker block(combo);
    combo->clear();
    for (int i = 0; i < keys.size(); ++i) {
        combo->addItem(Texts().Text(keys[i]));
        combo->setItemData(i, keys[i], dui::LanguageResources::kItemTextKeyRole);
        combo->setItemData(i, Texts().Text(keys[i]), Qt::ToolTipRole);
    }
}

// An index outside the combo's items clears the selection (-1) instead of keeping the previous
// one; signals are blocked so the selection made here emits no change signal.
void SelectItem(QComboBox* combo, int index) {
    if (combo == nullptr) return;
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

}  // namespace

LightPanel::LightPanel(QWidget* root, PageContext& page) : PagePanel(root, page) {
    FillChoiceCombos();
    NameControls();
    // Lays the panel out before any settings are shown; with no device bound Offered() is null, so
    // LightLayoutRuleFor(nullptr) enables only the effect choice.
    ApplyLayoutRule(-1);
    ApplyEditsOnReturn();
}

void LightPanel::ApplyEditsOnReturn() {
    // Return in a colour edit applies its value as leaving it does; the
    // focus stays in the edit.
    for (const auto* edits : {&kColourEdits, &kMusicEdits}) {
        for (const char* name : *edits) {
            auto* edit = Find<QLineEdit>(QString::fromLatin1(name));
            if (edit == nullptr) continue;
            // The lambda keeps `name`, which points into a constexpr array and so lives as long as
            // the program; the notice it builds goes through the same OnKillFocus path as leaving
            // the edit.
            connect(edit, &QLineEdit::returnPressed, this, [this, edit, name] {
                // Mirrors Handle, which drops every notice but "click_select_end" while there is
                // no lighting part.
                if (Part() == nullptr) return;
                PanelNotice notice;
                notice.type = QStringLiteral("killfocus");
                notice.name = QString::fromLatin1(name);
                notice.sender = edit;
                OnKillFocus(notice);
            });
        }
    }
}

ILightingPart* LightPanel::Part() const {
    return Page().LightingPart();
}

// Null while no device is bound; the layout rule and the range checks read the effect table
// through it.
const LightCapabilities* LightPanel::Offered() const {
    return Page().Device() != nullptr ? &Page().Device()->Capabilities().lights : nullptr;
}

// ---- Showing ------------------------------------------------------------------

void LightPanel::FillChoiceCombos() {
    QStringList groups;
    // Group keys are numbered from 1, so combo item 0 shows "light_custom_group_1" and item i
    // stands for group i.
    for (int g = 1; g <= kCustomGroupChoices; ++g) groups << QStringLiteral("light_custom_group_%1").arg(g);
    FillKeyed(Find<QComboBox>(QStringLiteral("light_combo_custommodeSelect")), groups);
    QStringList presets;
    for (int p = 1; p <= kColourPresetChoices; ++p) presets << QStringLiteral("light_colour_preset_%1").arg(p);
    FillKeyed(Find<QComboBox>(QStringLiteral("light_combo_ZZCCmodeSelect")), presets);
    QStringList modes;
    // Music mode keys start at 0, unlike groups and presets, so item i has key
    // "light_music_mode_i".
    for (int m = 0; m < kMusicModes; ++m) modes << QStringLiteral("light_music_mode_%1").arg(m);
    FillKeyed(Find<QComboBox>(QStringLiteral("light_combo_audiomodeSelect")), modes);
}

void LightPanel::NameControls() {
    dui::SetAccessibleKeys(Root(), kAccessibleNames);
    // Presets are named by their colour (the skin says which it is).
    for (const char* prefix : {"color_option_", "audiocolor_option_"}) {
        for (int n = 0; n < kPresetCount; ++n) {
            QWidget* preset = Find(QString::fromLatin1(prefix) + QString::number(n));
            if (preset == nullptr) continue;
            // A preset with a "colourKey" property is named by that language key; otherwise its
            // name is its colour in hex.
            const QString key = preset->property("colourKey").toString();
            if (!key.isEmpty()) {
                Texts().SetAccessibleKey(preset, key);
            } else {
                // QColor::name gives "#rrggbb" in lower case; toUpper makes e.g. "#FF0000".
                preset->setAccessibleName(QColor(preset->property("bkcolor").toString()).name().toUpper());
            }
        }
    }
}

void LightPanel::ShowSettings() {
    ILightingPart* lights = Part();
    const LightCapabilities* offered = Offered();
    // Without a lighting part or capabilities the controls keep whatever they showed before.
    if (lights == nullptr || offered == nullptr) return;
    // The combo offers exactly the device's effects that have a visible
    // name (the recorded effects follow the built-in ones); the other names
    // keep their item, hidden, so that item i stays effect i.
    const light::LightNameLists names = lights->EffectNames();
    const std::vector<std::string> comboNames = names.ComboNames();
    std::vector<bool> visible = names.ComboVisible();
    // Names beyond the visibility list are padded as hidden: with 10 names and 8 flags, items 8
    // and 9 are hidden.
    visible.resize(comboNames.size(), false);
    for (size_t i = 0; i < comboNames.size(); ++i) {
        visible[i] = visible[i] && !comboNames[i].empty() && offered->Effect(static_cast<int>(i)) != nullptr;
    }
    // The effect combo is rebuilt only when something it shows changed, so a plain refresh keeps
    // the list as it is.
    if (comboNames != effectNames_ || visible != effectVisible_ || offered->maxBrightness != brightnessMax_ ||
        offered->maxSpeed != speedMax_) {
        FillEffectList(comboNames, visible, offered->maxBrightness, offered->maxSpeed);
    }
    const light::LightSettings settings = lights->Light();
    ShowLight(settings);
    SelectItem(Find<QComboBox>(QStringLiteral("light_combo_custommodeSelect")), settings.customGroup);
    SelectItem(Find<QComboBox>(QStringLiteral("light_combo_ZZCCmodeSelect")), settings.colourPreset);
    ShowMusicLight(lights->AudioLight());
}

void LightPanel::FillEffectList(const std::vector<std::string>& names, const std::vector<bool>& visible,
                                int brightnessMax, int speedMax) {
    // These cached values are what ShowSettings compares against to decide whether to rebuild.
    effectNames_ = names;
    effectVisible_ = visible;
    brightnessMax_ = brightnessMax;
    speedMax_ = speedMax;
    if (auto* combo = Find<QComboBox>(QStringLiteral("light_combo_modeSelect"))) {
        const QSignalBlocker block(combo);
        combo->clear();
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        auto* view = qobject_cast<QListView*>(combo->view());
        for (size_t i = 0; i < names.size(); ++i) {
            const QString key = QString::fromStdString(names[i]);
            const int row = static_cast<int>(i);
            combo->addItem(Texts().Text(key));
            combo->setItemData(row, key, dui::LanguageResources::kItemTextKeyRole);
            combo->setItemData(row, Texts().Text(key), Qt::ToolTipRole);
            combo->setItemData(row, QSize(0, kEffectItemHeight), Qt::SizeHintRole);
            // An item with no visibility flag is shown.
            const bool shown = i >= visible.size() || visible[i];
            if (shown) continue;
            // A hidden effect keeps its place, so item i stays effect i; the
            // keys skip it as they skip every disabled item.
            if (view != nullptr) view->setRowHidden(row, true);
            if (model != nullptr && model->item(row) != nullptr) model->item(row)->setEnabled(false);
        }
    }
    // The sliders run from 0 to the device's highest level; OnValueChanged bounds the values they
    // send to the same maxima.
    for (const auto& [name, most] : {std::pair{"deng_light_slider", brightnessMax}, {"deng_speed_slider", speedMax}}) {
        if (auto* slider = Find<QSlider>(QString::fromLatin1(name))) {
            const QSignalBlocker block(slider);
            slider->setRange(0, most);
        }
    }
}

void LightPanel::ShowLight(const light::LightSettings& settings) {
    SelectEffectItem(settings.effect);
    for (const auto& [name, value] :
         {std::pair{"deng_light_slider", settings.brightness}, {"deng_speed_slider", settings.speed}}) {
        if (auto* slider = Find<QSlider>(QString::fromLatin1(name))) {
            const QSignalBlocker block(slider);
            slider->setValue(value);
        }
    }
    ShowColourControls(RgbOf(settings.colour), "deng_edit_", "deng_Color_Pallet", "deng_colordp_btn");
    ShowMultiColour("deng_7color_check", settings.multiColor != 0);
    // Direction 1 selects "deng_FXL_check" and any other value selects "deng_FXR_check"; direction
    // 0 shows the second option.
    const bool first = settings.direction == 1;
    dui::PaintManager::SelectOption(Find<QAbstractButton>(QStringLiteral("deng_FXL_check")), first, false);
    dui::PaintManager::SelectOption(Find<QAbstractButton>(QStringLiteral("deng_FXR_check")), !first, false);
    ApplyLayoutRule(settings.effect);
}

void LightPanel::SelectEffectItem(int index) {
    SelectItem(Find<QComboBox>(QStringLiteral("light_combo_modeSelect")), index);
    ApplyLayoutRule(index);
}

void LightPanel::ShowColourControls(QRgb colour, const char* edits, const char* palette, const char* shown) {
    const int components[] = {qRed(colour), qGreen(colour), qBlue(colour)};
    const char* letters[] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        // The edit names are formed as the prefix plus a letter, e.g. "deng_edit_" + "R".
        if (auto* edit = Find<QLineEdit>(QString::fromLatin1(edits) + QLatin1String(letters[i]))) {
            edit->setText(QString::number(components[i]));
            // Marks the text as not typed by the user, so a later focus change on the edit writes
            // nothing (OnKillFocus checks isModified).
            edit->setModified(false);
        }
    }
    if (auto* picker = Find<controls::ColourPaletteUI>(QString::fromLatin1(palette))) {
        picker->SetColour(QColor::fromRgb(colour));
    }
    if (auto* button = Find<QAbstractButton>(QString::fromLatin1(shown))) {
        // The button keeps "#AARRGGBB" in upper case as its "bkcolor"; the accessible description
        // uses "#RRGGBB" without alpha.
        const QString name = QColor::fromRgb(colour).name(QColor::HexArgb).toUpper();
        button->setProperty("bkcolor", name);
        button->setStyleSheet(QStringLiteral("background-color: %1;").arg(name));
        button->setAccessibleDescription(QColor::fromRgb(colour).name().toUpper());
    }
}

void LightPanel::SetColour(QRgb colour) {
    // ORing in 0xFF000000 makes the colour opaque: 0x00FF8000 becomes 0xFFFF8000 and the colour
    // button's "bkcolor" is "#FFFF8000".
    ShowColourControls(colour | 0xFF000000u, "deng_edit_", "deng_Color_Pallet", "deng_colordp_btn");
}

void LightPanel::ShowMultiColour(const char* option, bool on) {
    dui::PaintManager::SelectOption(Find<QAbstractButton>(QString::fromLatin1(option)), on, false);
}

void LightPanel::ShowMusicLight(const light::AudioLightSettings& settings) {
    if (Find(QStringLiteral("light_combo_audiomodeSelect")) == nullptr ||
        Find(QStringLiteral("deng_audioColor_Pallet")) == nullptr) {
        // The skin must provide them; without them nothing of the music
        // light can be shown or changed.
        DebugLine(" SetAudioLightInfo control is NULL");
        return;
    }
    SelectItem(Find<QComboBox>(QStringLiteral("light_combo_audiomodeSelect")), settings.mode);
    // A non-zero colourTypeFlags means the foreground colour is chosen; the edits and the palette
    // then show the foreground, otherwise the background.
    const bool foreground = settings.colourTypeFlags != 0;
    dui::PaintManager::SelectOption(Find<QAbstractButton>(QStringLiteral("audio_BkColor_check")), !foreground, false);
    dui::PaintManager::SelectOption(Find<QAbstractButton>(QStringLiteral("audio_FgColor_check")), foreground, false);
    ShowMultiColour("deng_7audiocolor_check", settings.sevenColourFlags != 0);
    ShowColourControls(RgbOf(foreground ? settings.foreground : settings.background), "deng_audioedit_",
                       "deng_audioColor_Pallet", "deng_audiocolordp_btn");
}

QRgb LightPanel::PresetColour(int n) const {
    const QWidget* preset = Find(QStringLiteral("color_option_%1").arg(n));
    const QColor colour = preset ? QColor(preset->property("bkcolor").toString()) : QColor();
    // The alpha is masked off; a missing preset or an unreadable "bkcolor" gives 0, which is
    // black.
    return colour.isValid() ? colour.rgb() & 0xFFFFFFu : 0;
}

QRgb LightPanel::MusicPresetColour(int n) const {
    const QWidget* preset = Find(QStringLiteral("audiocolor_option_%1").arg(n));
    const QColor colour = preset ? QColor(preset->property("bkcolor").toString()) : QColor();
    return colour.isValid() ? colour.rgb() & 0xFFFFFFu : 0;
}

int LightPanel::SelectedCustomGroup() const {
    const auto* combo = Find<QComboBox>(QStringLiteral("light_combo_custommodeSelect"));
    // -1 when the skin has no custom group combo.
    return combo ? combo->currentIndex() : -1;
}

// ---- Layout -------------------------------------------------------------------

void LightPanel::SetSameModeAllowed(bool allowed) {
    sameModeAllowed_ = allowed;
    const auto* combo = Find<QComboBox>(QStringLiteral("light_combo_modeSelect"));
    // Re-applies the layout for the effect now in the combo, so the same-mode button's visibility
    // follows the new permission at once.
    ApplyLayoutRule(combo ? combo->currentIndex() : -1);
}

void LightPanel::ShowSameModeButton(bool offered) {
    sameModeOffered_ = offered;
    ShowSameModeState();
}

void LightPanel::ShowSameModeState() {
    QWidget* button = Find(QStringLiteral("deng_same_mode"));
    if (button == nullptr) return;
    const PageServices& services = Page().Services();
    // Same mode counts as on only when the service to ask is present and answers true.
    const bool on = services.sameModeOn && services.sameModeOn();
    // While same mode is on every panel offers to turn it off.
    button->setVisible(services.sameMode && sameModeAllowed_ && (sameModeOffered_ || on));
    const QString key = on ? QStringLiteral("light_same_mode_off_text") : QStringLiteral("light_same_mode_text");
    Texts().SetTextKey(button, key);
    Texts().SetAccessibleKey(button, key);
}

void LightPanel::ShowFeedStatus() {
    auto* label = Find<QLabel>(QStringLiteral("light_feed_status"));
    if (label == nullptr) return;
    const auto* combo = Find<QComboBox>(QStringLiteral("light_combo_modeSelect"));
    const PageServices& services = Page().Services();
    // The status comes from the feed service for the effect index in the combo; with no service or
    // no combo it is empty and the label is hidden.
    const QString status =
        services.feedStatus && combo != nullptr ? services.feedStatus(combo->currentIndex()) : QString();
    label->setText(status);
    label->setVisible(!status.isEmpty());
}

void LightPanel::ApplyLayoutRule(int effect) {
    // Before a device is bound the panel offers nothing to change.
    const LightCapabilities* offered = Offered();
    // Offered()->Effect(effect) is null for an effect the device lacks, and the rule for null
    // enables only the effect choice.
    const LightLayoutRule rule = LightLayoutRuleFor(offered != nullptr ? offered->Effect(effect) : nullptr);
    const auto enable = [this](const char* name, bool on) {
        if (QWidget* control = Find(QString::fromLatin1(name))) control->setEnabled(on);
    };
    const auto show = [this](const char* name, std::optional<bool> shown) {
        // An empty optional leaves the control's visibility as it is.
        if (!shown) return;
        if (QWidget* control = Find(QString::fromLatin1(name))) control->setVisible(*shown);
    };
    enable("lighteffect_layout", rule.effect);
    enable("deng_7color_check", rule.multicolour);
    enable("deng_color_layout", rule.colour);
    enable("colorpallet_layout", rule.palette);
    enable("deng_light_layout", rule.brightness);
    enable("deng_speed_layout", rule.speed);
    if (rule.direction) enable("deng_fx_layout", *rule.direction);
    if (rule.colourCard) enable("light_color_layout", *rule.colourCard);
    show("deng_speed_layout", rule.speedShown);
    show("lightcustom_layout", rule.customShown);
    show("light_combo_ZZCCmodeSelectLayout", rule.colourPresetShown);
    show("light_combo_AudiomodeSelectLayout", rule.musicModeShown);
    // The stacked pages switch only when the rule names a page: 0 for colours, 1 for music
    // colours.
    if (rule.colourPage) {
        if (auto* pages = Find<QStackedWidget>(QStringLiteral("light_color_tablayout"))) {
            pages->setCurrentIndex(*rule.colourPage);
            // Only the page shown asks for room: a hidden page's width would
            // widen the window.
            for (int page = 0; page < pages->count(); ++page) {
                const auto policy = page == pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
                pages->widget(page)->setSizePolicy(policy, policy);
            }
        }
    }
    // Relabels the direction pair for the effect, e.g. a turning effect shows clockwise and
    // anticlockwise instead of right-to-left and left-to-right.
    if (rule.directionTexts) {
        const std::pair<const char*, const char*> pair[] = {{"deng_FXL_check", rule.directionTexts->first},
                                                            {"deng_FXR_check", rule.directionTexts->second}};
        for (const auto& [name, key] : pair) {
            if (QWidget* option = Find(QString::fromLatin1(name))) {
                Texts().SetTextKey(option, QString::fromLatin1(key));
                Texts().SetAccessibleKey(option, QString::fromLatin1(key));
            }
        }
    }
    // kUnchanged leaves the same-mode button alone; otherwise the rule decides whether the effect
    // offers it.
    if (rule.sameMode != SameModeButton::kUnchanged) ShowSameModeButton(rule.sameMode == SameModeButton::kOffered);
    ShowFeedStatus();
}

// ---- Changes ------------------------------------------------------------------

bool LightPanel::Handle(const PanelNotice& notice) {
    // "click_select_end": the selection marks stay on the keys; the paint
    // buttons read them.
    if (notice.type == QLatin1String("click_select_end")) return true;
    // Every handler below dereferences Part(), so nothing else is handled while there is no
    // lighting part.
    if (Part() == nullptr) return false;
    if (notice.type == QLatin1String("itemselect")) return OnItemSelect(notice);
    if (notice.type == QLatin1String("valuechanged")) return OnValueChanged(notice);
    if (notice.type == QLatin1String("colorchanged")) return OnColourChanged(notice);
    if (notice.type == QLatin1String("click")) return OnClick(notice);
    if (notice.type == QLatin1String("killfocus")) return OnKillFocus(notice);
    if (notice.type == QLatin1String("selectchanged")) return OnSelectChanged(notice);
    return false;
}

bool LightPanel::OnItemSelect(const PanelNotice& notice) {
    ILightingPart& lights = *Part();
    // For every combo, wParam carries the index of the item picked.
    const int item = static_cast<int>(notice.wParam);
    light::LightSettings settings = lights.Light();
    if (Is(notice.name, "light_combo_modeSelect")) {
        // Only an effect the device offers is taken; the combo goes back to
        // the one stored.
        if (item < 0 || item > 255 || Offered()->Effect(item) == nullptr) {
            SelectEffectItem(settings.effect);
            return true;
        }
        settings.effect = static_cast<uint8_t>(item);
        SelectEffectItem(item);
        WriteLight(settings);
    } else if (Is(notice.name, "light_combo_custommodeSelect")) {
        const int groups = Offered() != nullptr ? Offered()->customGroups : 0;
        // A group the device does not have is consumed without a change.
        if (item < 0 || item >= groups) return true;
        // The group is selected in the part before the settings naming it are written, and the
        // part shows the group after that.
        lights.SelectGroup(item);
        settings.customGroup = static_cast<uint8_t>(item);
        WriteLight(settings);
        lights.ShowGroup();
    } else if (Is(notice.name, "light_combo_ZZCCmodeSelect")) {
        // Indices past the preset keys or music modes the combos were filled with are consumed
        // without a change.
        if (item < 0 || item >= kColourPresetChoices) return true;
        settings.colourPreset = static_cast<uint8_t>(item);
        WriteLight(settings);
    } else if (Is(notice.name, "light_combo_audiomodeSelect")) {
        if (item < 0 || item >= kMusicModes) return true;
        light::AudioLightSettings music = lights.AudioLight();
        music.mode = static_cast<uint8_t>(item);
        WriteMusicLight(music);
    } else {
        return false;
    }
    return true;
}

bool LightPanel::OnValueChanged(const PanelNotice& notice) {
    light::LightSettings settings = Part()->Light();
    // A value past the device's highest level is taken as the highest.
    const auto bounded = [&notice](int most) {
        // The device maximum is clamped into 0..255 before the slider value is bounded by it: with
        // maxBrightness 4 a value of 7 stores 4, and a maximum of 300 bounds at 255.
        return static_cast<uint8_t>(qMin<quintptr>(notice.wParam, static_cast<quintptr>(qBound(0, most, 255))));
    };
    if (Is(notice.name, "deng_light_slider")) {
        settings.brightness = bounded(Offered()->maxBrightness);
    } else if (Is(notice.name, "deng_speed_slider")) {
        settings.speed = bounded(Offered()->maxSpeed);
    } else {
        return false;
    }
    WriteLight(settings);
    return true;
}

bool LightPanel::OnColourChanged(const PanelNotice& notice) {
    // Only the low 24 bits of wParam are taken, so any alpha in it is dropped.
    const auto colour = static_cast<QRgb>(notice.wParam & 0xFFFFFFu);
    if (Is(notice.name, "deng_Color_Pallet")) {
        ChooseColour(colour);
    } else if (Is(notice.name, "deng_audioColor_Pallet")) {
        ChooseMusicColour(colour);
    } else {
        return false;
    }
    return true;
}

bool LightPanel::OnClick(const PanelNotice& notice) {
    // The prefix runs up to and including the last underscore, so "color_option_3" gives
    // "color_option_"; which preset it is comes from notice.number.
    const QString prefix = notice.name.left(notice.name.lastIndexOf(QLatin1Char('_')) + 1);
    if (Is(prefix, "color_option_")) {
        ChooseColour(PresetColour(notice.number));
    } else if (Is(prefix, "audiocolor_option_")) {
        ChooseMusicColour(MusicPresetColour(notice.number));
    } else if (Is(notice.name, "custom_bright_color_btn") || Is(notice.name, "custom_off_color_btn")) {
        const std::vector<int> positions = SelectedKeyPositions();
        if (positions.empty()) {
            DebugLine("lighting panel: no key is selected; drag over the keys to select them");
            return true;
        }
        const bool bright = Is(notice.name, "custom_bright_color_btn");
        const light::LightSettings settings = Part()->Light();
        // The paint button lights the selected keys in the stored effect colour; the off button
        // passes no colour, which turns them off.
        PaintKeys(positions, bright ? std::optional<QRgb>(RgbOf(settings.colour)) : std::nullopt);
    } else if (Is(notice.name, "Close_bkColor_btn")) {
        // Every light of the device goes off.
        std::vector<int> positions(static_cast<size_t>(std::max(Page().Device()->LedCount(), 0)));
        // Positions run 0..LedCount-1; a negative LED count gives an empty list and paints
        // nothing.
        for (size_t p = 0; p < positions.size(); ++p) positions[p] = static_cast<int>(p);
        PaintKeys(positions, std::nullopt);
    } else if (Is(notice.name, "deng_same_mode")) {
        // The same-mode service is called with the bound device only when it is present.
        if (Page().Services().sameMode) Page().Services().sameMode(*Page().Device());
    } else {
        return false;
    }
    return true;
}

bool LightPanel::OnKillFocus(const PanelNotice& notice) {
    // Returns false for any other control, so that the notice is not taken as handled.
    if (EditIndex(notice.name, kColourEdits) < 0 && EditIndex(notice.name, kMusicEdits) < 0) return false;
    auto* edit = qobject_cast<QLineEdit*>(notice.sender);
    // Focus that only passes through an edit changes nothing.
    if (edit == nullptr || !edit->isModified()) return true;
    if (const int component = EditIndex(notice.name, kColourEdits); component >= 0) {
        light::LightSettings settings = Part()->Light();
        const auto value = static_cast<uint8_t>(TakeComponent(edit));
        (component == 0 ? settings.colour.red : component == 1 ? settings.colour.green : settings.colour.blue) = value;
        // Typing a component ends the multicolour mode, and the option is unticked to match.
        settings.multiColor = 0;
        ShowMultiColour("deng_7color_check", false);
        WriteLight(settings);
    } else if (const int music = EditIndex(notice.name, kMusicEdits); music >= 0) {
        light::AudioLightSettings settings = Part()->AudioLight();
        // The component changed is that of whichever colour the music light uses now, foreground
        // or background.
        light::Rgb& colour = settings.colourTypeFlags != 0 ? settings.foreground : settings.background;
        const auto value = static_cast<uint8_t>(TakeComponent(edit));
        (music == 0 ? colour.red : music == 1 ? colour.green : colour.blue) = value;
        WriteMusicLight(settings);
    }
    return true;
}

int LightPanel::TakeComponent(QLineEdit* edit) {
    const QString text = edit->text().trimmed();
    bool number = false;
    const int read = text.toInt(&number, 10);
    const int value = number ? qBound(0, read, kComponentMax) : 0;
    // The text is rewritten whenever it is not the canonical number stored: " 300" shows "255",
    // "007" shows "7", and "abc" shows "0".
    if (!number || value != read || text != QString::number(value)) edit->setText(QString::number(value));
    // Cleared so that the next focus change without typing writes nothing again.
    edit->setModified(false);
    return value;
}

bool LightPanel::OnSelectChanged(const PanelNotice& notice) {
    // For select notices, a non-zero wParam means the option was turned on.
    const bool on = notice.wParam != 0;
    ILightingPart& lights = *Part();
    if (Is(notice.name, "deng_7color_check")) {
        light::LightSettings settings = lights.Light();
        settings.multiColor = on ? 1 : 0;
        WriteLight(settings);
    } else if (Is(notice.name, "deng_FXL_check") || Is(notice.name, "deng_FXR_check")) {
        // The pair says it twice (one on, the other off): the one turned on
        // decides.
        if (!on) return true;
        light::LightSettings settings = lights.Light();
        // "deng_FXL_check" stores direction 1 and "deng_FXR_check" stores 0, matching ShowLight.
        settings.direction = Is(notice.name, "deng_FXL_check") ? 1 : 0;
        WriteLight(settings);
    } else if (Is(notice.name, "deng_7audiocolor_check")) {
        light::AudioLightSettings settings = lights.AudioLight();
        settings.sevenColourFlags = on ? 1 : 0;
        WriteMusicLight(settings);
    } else if (Is(notice.name, "audio_BkColor_check") || Is(notice.name, "audio_FgColor_check")) {
        if (!on) return true;
        light::AudioLightSettings settings = lights.AudioLight();
        // The foreground option stores 1 and the background option 0, matching the colourTypeFlags
        // test in ShowMusicLight.
        settings.colourTypeFlags = Is(notice.name, "audio_FgColor_check") ? 1 : 0;
        WriteMusicLight(settings);
    } else {
        return false;
    }
    return true;
}

void LightPanel::ChooseColour(QRgb colour) {
    light::LightSettings settings = Part()->Light();
    // Choosing one colour, from the palette or a preset, ends the multicolour mode.
    settings.colour = ColourOf(colour);
    settings.multiColor = 0;
    ShowMultiColour("deng_7color_check", false);
    WriteLight(settings);
}

void LightPanel::ChooseMusicColour(QRgb colour) {
    light::AudioLightSettings settings = Part()->AudioLight();
    (settings.colourTypeFlags != 0 ? settings.foreground : settings.background) = ColourOf(colour);
    WriteMusicLight(settings);
}

void LightPanel::WriteLight(const light::LightSettings& settings) {
    ILightingPart& lights = *Part();
    const ChangeResult result = lights.ChangeLight(settings);
    // The controls are re-shown from what the part holds after the change, whatever the result, so
    // a refused change is not left on screen.
    ShowLight(lights.Light());
    // Failing to save takes precedence; a change that was saved but not accepted or not written
    // gets the not-written text.
    if (!result.saved) {
        Say("light_not_saved_text");
    } else if (!result.accepted || !result.written) {
        Say("light_not_written_text");
    }
}

void LightPanel::WriteMusicLight(const light::AudioLightSettings& settings) {
    ILightingPart& lights = *Part();
    const ChangeResult result = lights.ChangeAudioLight(settings);
    ShowMusicLight(lights.AudioLight());
    // For the music light any failure gets the single not-saved text.
    if (!result.Ok()) Say("light_not_saved_text");
}

// ---- Custom key colours --------------------------------------------------------

void LightPanel::PaintKey(int position) {
    ILightingPart* lights = Part();
    const LightCapabilities* offered = Offered();
    if (lights == nullptr || offered == nullptr) return;
    // Only an effect whose colours the user paints LED by LED takes a key.
    const light::LightSettings settings = lights->Light();
    const EffectCapability* effect = offered->Effect(settings.effect);
    // Any other effect, or an effect the device lacks, ignores the key without a message.
    if (effect == nullptr || !effect->perLedColours) return;
    PaintKeys({position}, RgbOf(settings.colour));
}

void LightPanel::PaintKeys(const std::vector<int>& positions, std::optional<QRgb> colour) {
    // No colour is passed on as an empty optional, which PaintLeds takes as turning the LEDs off.
    const std::optional<light::Rgb> rgb = colour ? std::optional<light::Rgb>(ColourOf(*colour)) : std::nullopt;
    const CustomPaintOutcome outcome = Part()->PaintLeds(positions, rgb);
    // Only kPainted is silent; every other outcome gets a message.
    if (outcome != CustomPaintOutcome::kPainted) SayPaintFailed(outcome);
}

void LightPanel::SayPaintFailed(CustomPaintOutcome outcome) {
    // Each failure outcome maps to exactly one language key; kNotSaved shares its text with
    // WriteLight's not-saved message.
    switch (outcome) {
        case CustomPaintOutcome::kPainted: return;
        case CustomPaintOutcome::kNotCustomEffect: Say("light_paint_not_custom_text"); return;
        case CustomPaintOutcome::kNoSuchLight: Say("light_paint_no_light_text"); return;
        case CustomPaintOutcome::kNotStored: Say("light_paint_not_stored_text"); return;
        case CustomPaintOutcome::kNotSaved: Say("light_not_saved_text"); return;
        case CustomPaintOutcome::kNotSent: Say("light_paint_not_sent_text"); return;
    }
}

void LightPanel::Say(const char* textKey) {
    DebugLine(std::string("lighting panel: ") + textKey);
    // The key is always written to the debug output; it reaches the user only when the message
    // service is present.
    if (Page().Services().message) Page().Services().message(QString::fromLatin1(textKey), 1, -1);
}

std::vector<int> LightPanel::SelectedKeyPositions() const {
    std::vector<int> positions;
    auto* picture = qobject_cast<controls::SelectPanelUI*>(
        dui::PaintManager::FindSubControlByName(Page().PageWidget(), QStringLiteral("device_key_light")));
    // Without the "device_key_light" picture under the page widget no key counts as selected.
    if (picture == nullptr) return positions;
    for (const controls::DeviceKeyButtonUI* button : picture->SelectedButtons()) {
        std::string prefix;
        int number = 0;
        // Only buttons named "key_" plus a number count, with the prefix matched
        // case-insensitively; "KEY_12" gives position 12.
        if (SplitIndexedName(button->objectName().toStdString(), prefix, number) &&
            EqualsIgnoringCase(prefix, "key_")) {
            positions.push_back(number);
        }
    }
    return positions;
}

}  // namespace ivra::panels
