#include "drivers/EffectRows.h"

namespace ivra {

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

}  // namespace ivra
