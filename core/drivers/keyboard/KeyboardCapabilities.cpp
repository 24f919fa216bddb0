#include "drivers/keyboard/KeyboardCapabilities.h"

#include <initializer_list>

#include "models/lighting/LightNames.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LightSections.h"

namespace ivra {
namespace {

constexpr int kKeyboardPositions = 126;
constexpr int kKeyboardEffects = 31;  // built-in effect indices 0..30

// What one effect takes, by the groups of the lighting panel it uses.
struct Takes {
    bool multicolour, colour, brightness, speed;
};

constexpr Takes kAll{true, true, true, true};
constexpr Takes kSteady{true, true, true, false};
constexpr Takes kBrightnessOnly{false, false, true, false};
constexpr Takes kBrightnessAndSpeed{false, false, true, true};
constexpr Takes kNothing{false, false, false, false};

bool OneOf(int effect, std::initializer_list<int> effects) {
    for (int e : effects) {
        if (e == effect) return true;
    }
    return false;
}

EffectCapability Effect(int index, Takes takes, bool direction) {
    EffectCapability effect;
    effect.index = static_cast<uint8_t>(index);
    effect.multicolour = takes.multicolour;
    effect.fixedColour = takes.colour;
    effect.brightness = takes.brightness;
    effect.speed = takes.speed;
    effect.direction = direction;
    return effect;
}

EffectCapability KeyboardEffect(int index) {
    if (OneOf(index, {1, 2, 3})) {
        EffectCapability effect = Effect(index, index == 3 ? kAll : kSteady, false);
        effect.sameMode = true;
        return effect;
    }
    if (OneOf(index, {4, 5, 6, 10, 13, 14, 15, 16, 17})) return Effect(index, kAll, false);
    if (index == 7) return Effect(index, kSteady, false);
    if (OneOf(index, {11, 18})) return Effect(index, kAll, true);
    if (index == 8) {
        EffectCapability effect = Effect(index, kAll, true);
        effect.directionWords = DirectionWords::kTurning;
        return effect;
    }
    if (index == 9 || index == 12) {
        EffectCapability effect = Effect(index, index == 9 ? kBrightnessOnly : kBrightnessAndSpeed, true);
        effect.ownColours = true;
        effect.directionWords = index == 9 ? DirectionWords::kOutwards : DirectionWords::kDownwards;
        return effect;
    }
    if (index == 19) {
        EffectCapability effect = Effect(index, kBrightnessAndSpeed, false);
        effect.ownColours = true;
        effect.sameMode = true;
        return effect;
    }
    if (index == 20) {
        EffectCapability effect = Effect(index, kNothing, false);
        effect.sameMode = true;
        return effect;
    }
    if (index == light::kCustomEffect) {
        EffectCapability effect = Effect(index, {false, true, true, false}, false);
        effect.perLedColours = true;
        return effect;
    }
    if (index == light::kMusicEffect) {
        EffectCapability effect = Effect(index, kSteady, true);
        effect.music = true;
        return effect;
    }
    if (index == light::kScreenEffect) {
        EffectCapability effect = Effect(index, kBrightnessOnly, false);
        effect.ownColours = true;
        return effect;
    }
    return Effect(index, kNothing, false);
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
    for (int index = 0; index < kKeyboardEffects; ++index) capabilities.lights.effects.push_back(KeyboardEffect(index));
    // The effect index is a byte.
    const size_t listed = effectCount < light::kMaxLightNames ? effectCount : light::kMaxLightNames;
    for (size_t index = kKeyboardEffects; index < listed; ++index) {
        capabilities.lights.effects.push_back(Effect(static_cast<int>(index), kNothing, false));
    }
    capabilities.settings = {
        {keyboard_setting::kRepeat, 0, 65535, false}, {keyboard_setting::kDelay, 0, 3, false},
        {keyboard_setting::kWinLock, 0, 1, true},     {keyboard_setting::kWFlag, 0, 1, true},
        {keyboard_setting::kKey6, 0, 1, true},        {keyboard_setting::kRate, 0, 3, true},
    };
    return capabilities;
}

}  // namespace ivra
