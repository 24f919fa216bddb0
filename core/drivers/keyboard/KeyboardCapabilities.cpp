/*
 * Builds the description of what the keyboard offers, which the rest of the program reads from one
 * DeviceCapabilities value. The fixed facts come first: 126 positions on a matrix with one LED
 * each, profiles, macros, the receiver and the custom colour groups. Then comes one effect row per
 * built-in index 0..30, chosen by KeyboardEffect. After those, plain parameterless rows for the
 * further list entries up to effectCount, capped at kMaxLightNames. Last come the system settings
 * with their value ranges.
 */
#include "drivers/keyboard/KeyboardCapabilities.h"

#include <initializer_list>

#include "drivers/EffectRows.h"
#include "models/lighting/LightNames.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LightSections.h"

namespace ivra {
namespace {

constexpr int kKeyboardPositions = 126;
constexpr int kKeyboardEffects = 31;  // built-in effect indices 0..30

bool OneOf(int effect, std::initializer_list<int> effects) {
    for (int e : effects) {
        if (e == effect) return true;
    }
    return false;
}

EffectCapability KeyboardEffect(int index) {
    // Index 3 takes all parameters and 1 and 2 only the steady ones; these three, 19 and 20 are
    // the only rows built with a fourth EffectRow argument of true.
    if (OneOf(index, {1, 2, 3})) return EffectRow(index, index == 3 ? kTakesAll : kTakesSteady, false, true);
    if (OneOf(index, {4, 5, 6, 10, 13, 14, 15, 16, 17})) return EffectRow(index, kTakesAll, false);
    if (index == 7) return EffectRow(index, kTakesSteady, false);
    if (OneOf(index, {11, 18})) return EffectRow(index, kTakesAll, true);
    if (index == 8) {
        EffectCapability effect = EffectRow(index, kTakesAll, true);
        effect.directionWords = DirectionWords::kTurning;
        return effect;
    }
    // Indices 9 and 12 share the flags but differ in what they take (brightness alone versus
    // brightness and speed) and in their direction words.
    if (index == 9 || index == 12) {
        EffectCapability effect = EffectRow(index, index == 9 ? kTakesBrightness : kTakesBrightnessAndSpeed, true);
        effect.ownColours = true;
        effect.directionWords = index == 9 ? DirectionWords::kOutwards : DirectionWords::kDownwards;
        return effect;
    }
    if (index == 19) {
        EffectCapability effect = EffectRow(index, kTakesBrightnessAndSpeed, false, true);
        effect.ownColours = true;
        return effect;
    }
    if (index == 20) return EffectRow(index, kTakesNothing, false, true);
    if (index == light::kCustomEffect) {
        EffectCapability effect = EffectRow(index, kTakesColourAndBrightness, false);
        effect.perLedColours = true;
        return effect;
    }
    if (index == light::kMusicEffect) {
        EffectCapability effect = EffectRow(index, kTakesSteady, true);
        effect.music = true;
        return effect;
    }
    if (index == light::kScreenEffect) {
        EffectCapability effect = EffectRow(index, kTakesBrightness, false);
        effect.ownColours = true;
        return effect;
    }
    // Any index no branch above matched, such as 0, gets a row that takes no parameters.
    return EffectRow(index, kTakesNothing, false);
}

}  // namespace

DeviceCapabilities KeyboardCapabilities(size_t effectCount) {
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.keyCount = kKeyboardPositions;
    capabilities.keyActions = 0xFFFFFFFFu;
    capabilities.macros = true;
    capabilities.systemSettingsOwnPage = true;
    capabilities.receiver = true;
    capabilities.lights.shape = LightZoneShape::kMatrix;
    capabilities.lights.ledCount = kKeyboardPositions;
    capabilities.lights.customGroups = static_cast<int>(light::kMaxCustomGroups);
    // Breathing, steady and off; the keyboard has no blink or colour cycle
    // among the common effects.
    capabilities.lights.commonEffects = {3, 1, light::kNoSuchEffect, light::kNoSuchEffect, 20};
    // The loop covers the built-in indices, so every built-in effect, including the unmatched
    // ones, gets a row at its own index in the list.
    for (int index = 0; index < kKeyboardEffects; ++index) capabilities.lights.effects.push_back(KeyboardEffect(index));
    // The effect index is a byte.
    const size_t listed = effectCount < light::kMaxLightNames ? effectCount : light::kMaxLightNames;
    for (size_t index = kKeyboardEffects; index < listed; ++index) {
        capabilities.lights.effects.push_back(EffectRow(static_cast<int>(index), kTakesNothing, false));
    }
    // Each setting carries its identifier, its lowest and highest value and a flag; repeat spans
    // 0..65535, while delay and rate span 0..3.
    capabilities.settings = {
        {keyboard_setting::kRepeat, 0, 65535, false}, {keyboard_setting::kDelay, 0, 3, false},
        {keyboard_setting::kWinLock, 0, 1, true},     {keyboard_setting::kWFlag, 0, 1, true},
        {keyboard_setting::kKey6, 0, 1, true},        {keyboard_setting::kRate, 0, 3, true},
    };
    return capabilities;
}

}  // namespace ivra
