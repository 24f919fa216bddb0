/*
 * Exposes the keyboard's system settings by name. A fixed table ties each name to the keyboard's
 * setting id and to the KeyboardSystemStages field that holds its value. Value reads that field
 * from the keyboard's current stages. Change checks the name and the capability's range, then
 * hands the value to the keyboard. For settings that do not write the device, a false return from
 * the keyboard is reported as written but not saved.
 */
#include "drivers/keyboard/KeyboardSettingsPart.h"

#include <array>
#include <utility>

#include "drivers/keyboard/KestrelKeyboardDevice.h"
#include "drivers/keyboard/KeyboardCapabilities.h"

namespace ivra {
namespace {

struct NamedSetting {
    const char* name;
    KeyboardSetting setting;
    // Pointer to the member of KeyboardSystemStages that holds this setting's value; Value reads
    // through it.
    uint16_t KeyboardSystemStages::*field;
};

// The names are the only lookup key; a name not in this table has no value and cannot be changed.
constexpr std::array<NamedSetting, 6> kSettings = {{
    {keyboard_setting::kRepeat, KeyboardSetting::kRepeat, &KeyboardSystemStages::repeat},
    {keyboard_setting::kDelay, KeyboardSetting::kRepeatDelay, &KeyboardSystemStages::repeatDelay},
    {keyboard_setting::kWinLock, KeyboardSetting::kWinLock, &KeyboardSystemStages::winFlag},
    {keyboard_setting::kWFlag, KeyboardSetting::kWFlag, &KeyboardSystemStages::wFlag},
    {keyboard_setting::kKey6, KeyboardSetting::kKey6Flag, &KeyboardSystemStages::key6Flag},
    {keyboard_setting::kRate, KeyboardSetting::kPollingRate, &KeyboardSystemStages::pollingRate},
}};

// A linear search over the six entries; an unknown name gives nullptr.
const NamedSetting* Find(const std::string& name) {
    for (const NamedSetting& setting : kSettings) {
        if (name == setting.name) return &setting;
    }
    return nullptr;
}

}  // namespace

std::optional<int> KeyboardSettingsPart::Value(const std::string& name) {
    const NamedSetting* setting = Find(name);
    if (setting == nullptr) return std::nullopt;
    return keyboard_.SystemStages().*(setting->field);
}

ChangeResult KeyboardSettingsPart::Change(const std::string& name, int value) {
    ChangeResult result;
    const NamedSetting* setting = Find(name);
    // The range comes from the published capabilities, so a name the table knows but the
    // capabilities lack is refused as well.
    const SettingCapability* range = keyboard_.Capabilities().Setting(name);
    // The check is inclusive: with min 0 and max 3, both 0 and 3 pass and 4 is refused.
    if (setting == nullptr || range == nullptr || value < range->min || value > range->max) {
        result.accepted = false;
        return result;
    }
    // The range check above keeps value within the capability's bounds before it is narrowed to 16
    // bits.
    const bool written = keyboard_.ChangeSetting(setting->setting, static_cast<uint16_t>(value));
    result.saved = keyboard_.LastSaveSucceeded();
    // A change the keyboard does not keep is not refused by it: it fails
    // only when the profile could not take it.
    result.written = written || !SettingWritesDevice(setting->setting);
    // For such a setting, a false return means the profile did not take the change, so saved is
    // forced to false.
    if (!written && !SettingWritesDevice(setting->setting)) result.saved = false;
    return result;
}

}  // namespace ivra
