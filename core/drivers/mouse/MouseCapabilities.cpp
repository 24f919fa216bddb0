/*
 * Describes the mouse to the rest of the program: its ten buttons with the factory assignments the
 * button map searches for, nine light effects over six LEDs, setting ranges, report rates, DPI
 * limits and recoil pattern counts, all gathered into one DeviceCapabilities value.
 */
#include "drivers/mouse/MouseCapabilities.h"

#include "drivers/EffectRows.h"
#include "models/profile/MouseSettings.h"
#include "models/profile/RecoilFiles.h"

namespace ivra {

// Row order is the button index the button map uses, and the key list's records are matched to
// buttons by that same index; each triple is type, byte1, byte2 as the key table stores them.
const std::array<MouseButtonRow, kMouseButtons> kMouseButtonTable = {{
    {"left", "mouse_key_left", {0x10, 0x01, 0x00}},
    {"right", "mouse_key_right", {0x10, 0x02, 0x00}},
    {"middle", "mouse_key_middle", {0x10, 0x04, 0x00}},
    {"forward", "mouse_key_forward", {0x10, 0x10, 0x00}},
    {"back", "mouse_key_back", {0x10, 0x08, 0x00}},
    {"dpi-up", "mouse_key_DPI_add", {0x13, 0x01, 0x00}},
    {"dpi-down", "mouse_key_DPI_sub", {0x13, 0x02, 0x00}},
    {"dpi-cycle", "mouse_key_DPI_loop", {0x13, 0x03, 0x00}},
    {"gm", "keyboard_key_GM", {0xA0, 0x1B, 0x00}},
    {"m8", "mouse_key_M8_key", {0x16, 0x90, 0x01}},
}};

namespace {

constexpr int kMouseEffects = 9;
constexpr int kMouseLeds = 6;
// The buttons take every assignment type, the DPI (0x13) and recoil
// (0x72) types among them.
constexpr uint32_t kAllKeyActions = 0xFFFFFFFFu;

// The mouse's effects: what each takes.
EffectCapability MouseEffect(int index) {
    // Indexes outside 0 to 8 fall to the default row, which takes nothing; the loop below only
    // asks for 0 to 8.
    switch (index) {
        case 0:
        case 5: return EffectRow(index, kTakesAll, true);
        case 1: return EffectRow(index, kTakesBrightnessAndSpeed, false, true);
        case 2: return EffectRow(index, kTakesAll, true, true);
        case 3: return EffectRow(index, kTakesColourAndBrightness, false, true);
        case 4: return EffectRow(index, kTakesAll, false, true);
        case 6:
        case 7: return EffectRow(index, kTakesBrightnessAndSpeed, false);
        case 8: return EffectRow(index, kTakesNothing, false, true);
        default: return EffectRow(index, kTakesNothing, false);
    }
}

}  // namespace

DeviceCapabilities MouseCapabilities(const DpiRange& range) {
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.keyCount = kMouseButtons;
    capabilities.keyActions = kAllKeyActions;
    for (const MouseButtonRow& button : kMouseButtonTable) {
        capabilities.namedKeys.push_back({button.name, button.languageKey});
    }
    capabilities.macros = true;
    capabilities.systemSettingsOwnPage = true;
    capabilities.receiver = true;
    capabilities.power.battery = true;
    capabilities.power.charger = true;
    capabilities.lights.shape = LightZoneShape::kLinear;
    capabilities.lights.ledCount = kMouseLeds;
    for (int index = 0; index < kMouseEffects; ++index) capabilities.lights.effects.push_back(MouseEffect(index));
    // Breathing, steady, blink, colour cycle and off of synchronised lighting.
    capabilities.lights.commonEffects = {2, 3, 4, 1, 8};
    // Only the report rate travels to the mouse; the pointer settings are
    // the computer's and stay in the profile.
    capabilities.settings = {
        {mouse_setting::kRate, 0, static_cast<int>(kMouseReportRates.size()) - 1, true},
        {mouse_setting::kPointerSpeed, 1, 20, false},
        {mouse_setting::kPrecision, 0, 1, false},
        {mouse_setting::kDoubleClick, 200, 900, false},
        {mouse_setting::kScrollPage, 0, 1, false},
        {mouse_setting::kScrollLines, 1, 100, false},
    };
    // The rate setting runs from 0 to this list's size minus 1, so its value picks an entry of
    // this list.
    capabilities.reportRates.assign(kMouseReportRates.begin(), kMouseReportRates.end());
    capabilities.dpi.stages = kShownDpiStages;
    // Without a known range, the step and DPI limits keep DeviceCapabilities' defaults; only the
    // shown stage count is always set.
    if (range.Known()) {
        capabilities.dpi.step = range.step;
        capabilities.dpi.maxLevel = range.maxLevel;
        capabilities.dpi.minDpi = range.minDpi;
        // The top DPI comes from the range's MaxDpi rather than from a stored field.
        capabilities.dpi.maxDpi = range.MaxDpi();
    }
    // The gun and bullet counts come from the recoil file model, so the sizes given here match the
    // patterns that the recoil files hold.
    capabilities.recoil.guns = kRecoilGuns;
    capabilities.recoil.bullets = kRecoilBullets;
    return capabilities;
}

}  // namespace ivra
