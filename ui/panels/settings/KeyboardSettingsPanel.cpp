/*
 * Turns the settings tab's controls into named setting changes and shows the stored settings back.
 * Handle maps each control to one setting name and a value (the slider's position, an option's
 * index or a switch's state), and Change hands that value to the page's settings part. When a
 * change is not fully taken, the user is told, and ShowSettings redraws every control from the
 * stored values so that no control keeps showing a refused value. Without a settings part, both
 * Change and ShowSettings do nothing.
 */
#include "panels/settings/KeyboardSettingsPanel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextEdit>

#include "drivers/parts/SettingsPart.h"
#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"
#include "models/profile/KeyboardSystemStages.h"
#include "panels/PageContext.h"

namespace ivra::panels {
namespace {

// Each of the two option groups has four options, indexed 0 to 3; any index outside that range is
// ignored.
constexpr int kChoices = 4;  // repeat delays and report rates

// The settings' names, as the device's capabilities list them.
using namespace keyboard_setting;

QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

}  // namespace

KeyboardSettingsPanel::KeyboardSettingsPanel(QWidget* root, PageContext& page) : PagePanel(root, page) {
    // The field is for trying the repeat of typed keys: Tab and Shift+Tab
    // move the focus on, as everywhere else, instead of being typed.
    if (auto* field = Find<QTextEdit>(QStringLiteral("repeat_input_richedit"))) field->setTabChangesFocus(true);
}

bool KeyboardSettingsPanel::Handle(const PanelNotice& notice) {
    const QString name = notice.name.toLower();
    auto* option = qobject_cast<QAbstractButton*>(notice.sender);
    const bool checked = option != nullptr && option->isChecked();
    // The slider's new position arrives in wParam and is stored as the repeat setting unchanged.
    if (notice.type == QLatin1String("valuechanged") && name == QLatin1String("repeat_rate_slider")) {
        Change(kRepeat, static_cast<int>(notice.wParam));
        return true;
    }
    // Reset only empties the try field; no setting changes.
    if (notice.type == QLatin1String("click") && name == QLatin1String("reset_repeat_btn")) {
        ClearTryField();
        return true;
    }
    if (notice.type != QLatin1String("selectchanged")) return false;
    if (name.startsWith(QLatin1String("repeat_delay_check_"))) {
        // Only the option that became selected speaks for the group.
        if (!checked || notice.number < 0 || notice.number >= kChoices) return true;
        // An out-of-range or unchecking notice was consumed above without storing anything; here
        // the chosen option alone shows as selected before the store.
        SelectIndexed("repeat_delay_check_", notice.number);
        ShowDelayLabel(notice.number);
        Change(kDelay, notice.number);
    } else if (name.startsWith(QLatin1String("polling_rate_option_"))) {
        if (!checked || notice.number < 0 || notice.number >= kChoices) return true;
        SelectIndexed("polling_rate_option_", notice.number);
        Change(kRate, notice.number);
    } else if (name == QLatin1String("winlockflag_option")) {
        // Each switch stores 1 when checked and 0 when not.
        Change(kWinLock, checked ? 1 : 0);
    } else if (name == QLatin1String("wflag_option")) {
        Change(kWFlag, checked ? 1 : 0);
    } else if (name == QLatin1String("6flag_option")) {
        Change(kKey6, checked ? 1 : 0);
    } else {
        return false;
    }
    return true;
}

void KeyboardSettingsPanel::Change(const char* name, int value) {
    ISettingsPart* settings = Page().SettingsPart();
    if (settings == nullptr) return;
    // An Ok result needs nothing more; every other result is told and redrawn.
    const ChangeResult result = settings->Change(name, value);
    if (result.Ok()) return;
    // A value refused or not taken by the device never reached it; one the
    // device took but the profile file did not keep is lost at the next load.
    const bool written = result.accepted && result.written;
    if (Page().Services().message) {
        Page().Services().message(
            written ? QStringLiteral("setting_not_saved_text") : QStringLiteral("setting_not_written_text"), 1, -1);
    }
    // Redraws every control from the stored settings, which also empties the try field.
    ShowSettings();
}

void KeyboardSettingsPanel::ShowSettings() {
    ISettingsPart* settings = Page().SettingsPart();
    if (settings == nullptr) return;
    const auto showSwitch = [this, settings](const char* control, const char* name) {
        // A setting without a value leaves its control untouched.
        const std::optional<int> value = settings->Value(name);
        auto* option = Find<QAbstractButton>(QString::fromLatin1(control));
        if (value && option != nullptr) dui::PaintManager::SelectOption(option, *value != 0, false);
    };
    showSwitch("winlockflag_option", kWinLock);
    showSwitch("wflag_option", kWFlag);
    showSwitch("6flag_option", kKey6);
    auto* slider = Find<QSlider>(QStringLiteral("repeat_rate_slider"));
    if (const std::optional<int> repeat = settings->Value(kRepeat); repeat && slider != nullptr) {
        // Blocks the slider's signals while its value is set, so showing the stored value does not
        // raise a change of its own.
        const QSignalBlocker quiet(slider);
        slider->setValue(*repeat);
    }
    if (const std::optional<int> stored = settings->Value(kDelay)) {
        // The stored value is turned into an option index before the options and the label are
        // shown.
        const int delay = OptionIndexFor(static_cast<uint16_t>(*stored));
        SelectIndexed("repeat_delay_check_", delay);
        ShowDelayLabel(delay);
    }
    ClearTryField();
    if (const std::optional<int> rate = settings->Value(kRate)) {
        SelectIndexed("polling_rate_option_", OptionIndexFor(static_cast<uint16_t>(*rate)));
    }
}

// An index outside 0..3 leaves all four options unselected.
void KeyboardSettingsPanel::SelectIndexed(const char* prefix, int selected) {
    for (int i = 0; i < kChoices; ++i) {
        if (auto* option = Find<QAbstractButton>(QString::fromLatin1(prefix) + QString::number(i))) {
            dui::PaintManager::SelectOption(option, i == selected, false);
        }
    }
}

void KeyboardSettingsPanel::ShowDelayLabel(int delayChoice) {
    if (auto* label = Find<QLabel>(QStringLiteral("repeat_delay_time_label1"))) {
        // The delay shown is 250 ms per step: option 0 shows 250ms and option 3 shows 1000ms.
        label->setText(Text("Repeat_Delay_Time") + QString::number(250 * (delayChoice + 1)) + QStringLiteral("ms"));
    }
}

void KeyboardSettingsPanel::ClearTryField() {
    // Empties the field and puts the translated prompt back as its placeholder.
    if (auto* field = Find<QTextEdit>(QStringLiteral("repeat_input_richedit"))) {
        field->clear();
        field->setPlaceholderText(Text("Repeat_input_text"));
    }
}

}  // namespace ivra::panels
