/*
 * Maps setting names to fields of MousePointerSettings through member pointers, so reading and
 * changing each of the six settings share one lookup. Change checks the value against the
 * published capability range for that name. It then copies the profile's pointer settings, edits
 * one field and hands the whole struct to the mouse with the capability's writesDevice flag.
 */
#include "drivers/mouse/MouseSettingsPart.h"

#include <array>

#include "drivers/mouse/KestrelMouseDevice.h"

namespace ivra {
namespace {

struct NamedSetting {
    const char* name;
    uint16_t MousePointerSettings::*field;
};

constexpr std::array<NamedSetting, 6> kSettings = {{
    {mouse_setting::kRate, &MousePointerSettings::reportRate},
    {mouse_setting::kPointerSpeed, &MousePointerSettings::pointerSpeed},
    {mouse_setting::kPrecision, &MousePointerSettings::pointerPrecision},
    {mouse_setting::kDoubleClick, &MousePointerSettings::doubleClickTime},
    {mouse_setting::kScrollPage, &MousePointerSettings::scrollPage},
    {mouse_setting::kScrollLines, &MousePointerSettings::scrollLines},
}};

const NamedSetting* Find(const std::string& name) {
    for (const NamedSetting& setting : kSettings) {
        if (name == setting.name) return &setting;
    }
    return nullptr;
}

}  // namespace

std::optional<int> MouseSettingsPart::Value(const std::string& name) {
    const NamedSetting* setting = Find(name);
    if (setting == nullptr) return std::nullopt;
    return mouse_.ProfileSettings().pointer.*(setting->field);
}

ChangeResult MouseSettingsPart::Change(const std::string& name, int value) {
    const NamedSetting* setting = Find(name);
    const SettingCapability* range = mouse_.Capabilities().Setting(name);
    // Refused when the name is missing from this table or from the capabilities; with a range of
    // 0..4, a value of 5 is refused before any copy.
    if (setting == nullptr || range == nullptr || value < range->min || value > range->max) {
        ChangeResult refused;
        refused.accepted = false;
        return refused;
    }
    MousePointerSettings pointer = mouse_.ProfileSettings().pointer;
    pointer.*(setting->field) = static_cast<uint16_t>(value);
    return mouse_.ChangePointer(pointer, range->writesDevice);
}

}  // namespace ivra
