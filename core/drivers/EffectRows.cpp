/*
 * Builds effect rows from parameter groups, and the fixed nine-effect table of the shared light
 * protocol.
 */
#include "drivers/EffectRows.h"

namespace ivra {

// Only the four groups, direction and sameMode are set; every rarer field keeps its default for
// the kind to set.
EffectCapability EffectRow(int index, EffectTakes takes, bool direction, bool sameMode) {
    EffectCapability effect;
    effect.index = static_cast<uint8_t>(index);
    effect.multicolour = takes.multicolour;
    effect.fixedColour = takes.colour;
    effect.brightness = takes.brightness;
    effect.speed = takes.speed;
    effect.direction = direction;
    effect.sameMode = sameMode;
    return effect;
}

std::vector<EffectCapability> SharedNineEffects() {
    constexpr int kEffects = 9;
    std::vector<EffectCapability> effects;
    for (int index = 0; index < kEffects; ++index) {
        switch (index) {
            // Traced through the switch: effect 0 takes everything and a direction but is not
            // sameMode; 5, 6 and 7 take nothing and are not sameMode; 8 takes nothing yet is
            // sameMode.
            case 0: effects.push_back(EffectRow(index, kTakesAll, true)); break;
            case 1: effects.push_back(EffectRow(index, kTakesBrightnessAndSpeed, false, true)); break;
            case 2:
            case 4: effects.push_back(EffectRow(index, kTakesAll, false, true)); break;
            case 3: effects.push_back(EffectRow(index, kTakesColourAndBrightness, false, true)); break;
            case 8: effects.push_back(EffectRow(index, kTakesNothing, false, true)); break;
            default: effects.push_back(EffectRow(index, kTakesNothing, false)); break;
        }
    }
    return effects;
}

}  // namespace ivra
