/*
 * Turns the mouse page's notices into stored settings and shows the stored settings back on the
 * page's controls. Handle sends slider changes and option selections to Change. Change writes
 * through the page's settings part. On a failure it messages the user and calls ShowSettings, so
 * the controls show what is actually stored. ShowSettings blocks each slider's signals while it
 * sets the range and value, so showing a value does not store it again. The report-rate buttons
 * shown follow the device's report rates, capped at five. Tabs are picked through the stacked
 * widget and its numbered option buttons.
 */
#include "panels/settings/MouseSettingsPanel.h"

#include <QAbstractButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>

#include "controls/DeviceKeyButtonUI.h"
#include "drivers/KestrelUSBDevice.h"
#include "drivers/parts/SettingsPart.h"
#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"
#include "models/profile/MouseSettings.h"
#include "panels/PageContext.h"

namespace ivra::panels {
namespace {

using namespace mouse_setting;

constexpr const char* kTabs = "mouse_device_seting_layout";
// Option names are these prefixes with an index appended, so tab t's button ends in t. Handle
// matches these names by prefix.
constexpr const char* kTabOption = "mouse_device_seting_option_";
constexpr const char* kRateOption = "polling_rate_option_";
constexpr const char* kLogoButton = "mouse_logo";
// At most five rate buttons are used. RateOptions never returns more, and SelectRate walks all
// five so that the surplus ones get hidden.
constexpr int kRateOptionsShown = 5;

// Looks a language key up in the shared language resources.
QString Text(const QString& key) {
    return dui::LanguageResources::Instance().Text(key);
}

// The sliders and the setting each one stores when released.
struct SliderSetting {
    const char* control;
    const char* setting;
};
// Both Handle and ShowSettings walk this table, so a further slider needs only an entry here with
// its control name and setting name.
constexpr SliderSetting kSliders[] = {
    {"pointer_speed_slider", kPointerSpeed},
    {"double_click_slider", kDoubleClick},
    {"scroll_speed_slider", kScrollLines},
};

}  // namespace

MouseSettingsPanel::MouseSettingsPanel(QWidget* root, PageContext& page) : PagePanel(root, page) {
    SelectTab(0);
}

// Counts the rate options to show: the device's report rates, capped at five. With no device or an
// empty list, all five are shown. Example: three rates give 3, eight give 5.
int MouseSettingsPanel::RateOptions() const {
    const KestrelUSBDevice* device = Page().Device();
    if (device == nullptr || device->Capabilities().reportRates.empty()) return kRateOptionsShown;
    return std::min<int>(kRateOptionsShown, static_cast<int>(device->Capabilities().reportRates.size()));
}

bool MouseSettingsPanel::Handle(const PanelNotice& notice) {
    // Names are compared in lower case, so the layout's capitalisation of a control name does not
    // matter.
    const QString name = notice.name.toLower();
    auto* option = qobject_cast<QAbstractButton*>(notice.sender);
    // Checked stays false for any sender that is not a button, so such a notice never counts as a
    // selection.
    const bool checked = option != nullptr && option->isChecked();
    if (notice.type == QLatin1String("valuechanged")) {
        for (const SliderSetting& slider : kSliders) {
            if (name != QLatin1String(slider.control)) continue;
            auto* control = qobject_cast<QSlider*>(notice.sender);
            // A slider sender gives its own value. Otherwise the notice's wParam carries the
            // value.
            const int value = control != nullptr ? control->value() : static_cast<int>(notice.wParam);
            // The scroll-lines slider also turns page scrolling off, and that is stored before the
            // line count.
            if (slider.setting == kScrollLines) {
                // Scrolling by lines: the page-at-a-time switch goes off.
                if (auto* page = Find<QAbstractButton>(QStringLiteral("scrolls_page_check"))) {
                    dui::PaintManager::SelectOption(page, false, false);
                }
                // If storing the switch fails, Change has already told the user and reshown the
                // settings, so the line count is not stored either.
                if (!Change(kScrollPage, 0)) return true;
            }
            Change(slider.setting, value);
            return true;
        }
        // A value change from any other control is left to other handlers.
        return false;
    }
    if (notice.type != QLatin1String("selectchanged")) return false;
    if (name.startsWith(QLatin1String(kTabOption))) {
        // Only the tab button that became checked switches the tab. The button being unchecked is
        // ignored.
        if (checked) SelectTab(notice.number);
    } else if (name.startsWith(QLatin1String(kRateOption))) {
        // Only the option that became selected speaks for the group.
        if (!checked || notice.number < 0 || notice.number >= RateOptions()) return true;
        // The buttons are redrawn before the store is written. If storing fails, the ShowSettings
        // call inside Change redraws them from the stored rate.
        SelectRate(notice.number);
        Change(kRate, notice.number);
    } else if (name == QLatin1String("pointer_precision_check")) {
        // Any checked state maps to 1 and unchecked to 0.
        Change(kPrecision, checked ? 1 : 0);
    } else if (name == QLatin1String("scrolls_page_check")) {
        // The switch stores the lines of the slider with it.
        if (!Change(kScrollPage, checked ? 1 : 0)) return true;
        // The switch is stored first and then the slider's current line count, so the two are kept
        // together. No lines are stored if the switch failed.
        if (auto* lines = Find<QSlider>(QStringLiteral("scroll_speed_slider"))) Change(kScrollLines, lines->value());
    } else {
        // A selection on any other control is not this panel's, and false lets the page try
        // elsewhere.
        return false;
    }
    return true;
}

// Returns true only when the settings part reports the change as Ok. Without a settings part
// nothing is stored and no message is shown.
bool MouseSettingsPanel::Change(const char* name, int value) {
    ISettingsPart* settings = Page().SettingsPart();
    if (settings == nullptr) return false;
    const ChangeResult result = settings->Change(name, value);
    if (result.Ok()) return true;
    if (Page().Services().message) {
        // Accepted and written means the device took the value but it was not saved, which gets
        // the not-saved text. Any other failure gets the not-written text.
        const bool written = result.accepted && result.written;
        Page().Services().message(
            written ? QStringLiteral("setting_not_saved_text") : QStringLiteral("setting_not_written_text"), 1, -1);
    }
    // Redraws every control from the stored values, so the page stops showing the value that was
    // rejected.
    ShowSettings();
    return false;
}

// The logo tip is refreshed first, so it updates even when there is no settings part or device.
void MouseSettingsPanel::ShowSettings() {
    ShowLogoTip();
    ISettingsPart* settings = Page().SettingsPart();
    const KestrelUSBDevice* device = Page().Device();
    if (settings == nullptr || device == nullptr) return;
    for (const SliderSetting& slider : kSliders) {
        auto* control = Find<QSlider>(QString::fromLatin1(slider.control));
        const std::optional<int> value = settings->Value(slider.setting);
        if (control == nullptr || !value) continue;
        // Blocking the slider's signals means setting its range and value sends no change that
        // could come back to be stored.
        const QSignalBlocker quiet(control);
        // The device's min and max are set before the value, so the value is not clamped to the
        // slider's old range. A setting without a capability entry keeps the slider's range.
        if (const SettingCapability* range = device->Capabilities().Setting(slider.setting)) {
            control->setRange(range->min, range->max);
        }
        control->setValue(*value);
    }
    // A switch shows any nonzero stored value as on. A missing value or missing control leaves the
    // switch untouched.
    const auto showSwitch = [this, settings](const char* control, const char* name) {
        const std::optional<int> value = settings->Value(name);
        auto* option = Find<QAbstractButton>(QString::fromLatin1(control));
        if (value && option != nullptr) dui::PaintManager::SelectOption(option, *value != 0, false);
    };
    showSwitch("pointer_precision_check", kPrecision);
    showSwitch("scrolls_page_check", kScrollPage);
    if (const std::optional<int> rate = settings->Value(kRate)) {
        // Example: a stored rate of 7 with five options shown selects option 0.
        SelectRate(*rate >= 0 && *rate < RateOptions() ? *rate : 0);
    }
}

// Loops over all five possible buttons, not only the shown ones, so the buttons past RateOptions
// are unchecked and hidden.
void MouseSettingsPanel::SelectRate(int rate) {
    for (int i = 0; i < kRateOptionsShown; ++i) {
        if (auto* option = Find<QAbstractButton>(QString::fromLatin1(kRateOption) + QString::number(i))) {
            dui::PaintManager::SelectOption(option, i == rate, false);
            option->setVisible(i < RateOptions());
        }
    }
}

void MouseSettingsPanel::SelectTab(int tab) {
    auto* tabs = Find<QStackedWidget>(QString::fromLatin1(kTabs));
    if (tabs == nullptr) return;
    // Example: tab 3 on a stack of two pages brings page 0 forward.
    if (tab < 0 || tab >= tabs->count()) tab = 0;
    tabs->setCurrentIndex(tab);
    // Tab buttons are numbered like the stack's pages. A missing button is skipped.
    for (int t = 0; t < tabs->count(); ++t) {
        if (auto* option = Find<QAbstractButton>(QString::fromLatin1(kTabOption) + QString::number(t))) {
            dui::PaintManager::SelectOption(option, t == tab, false);
        }
    }
}

void MouseSettingsPanel::ShowLogoTip() {
    auto* logo = Find<controls::DeviceKeyButtonUI>(QString::fromLatin1(kLogoButton));
    ILightingPart* lighting = Page().LightingPart();
    if (logo == nullptr || lighting == nullptr) return;
    const light::LightSettings current = lighting->Light();
    const light::LightNameLists names = lighting->EffectNames();
    QString effect;
    const int index = current.effect;
    // A built-in effect by its translated name, a recorded one as named.
    const int builtIn = static_cast<int>(names.names.size());
    // Effect indices run through the built-in names first and then the recorded names. With 10
    // built-ins, effect 12 is recorded name 2. An index past both lists leaves the effect text
    // empty.
    if (index < builtIn) {
        effect = Text(QString::fromStdString(names.names[static_cast<size_t>(index)]));
    } else if (index - builtIn < static_cast<int>(names.recordedNames.size())) {
        effect = QString::fromStdString(names.recordedNames[static_cast<size_t>(index - builtIn)]);
    }
    // The tip is two translated lines, with the effect name appended directly to the end of the
    // second line.
    logo->SetKeyInfo(QStringLiteral("Logo"),
                     Text(QStringLiteral("Light_Set")) + QLatin1Char('\n') + Text(QStringLiteral("Overall_Light_Set")) +
                         effect,
                     true);
}

}  // namespace ivra::panels
