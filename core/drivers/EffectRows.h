// A compact way for a kind to write its effect table: the groups of
// parameters each effect takes (multicolour, fixed colour, brightness,
// speed), whether it has a direction and whether it can be applied to every
// device at once. The kind sets the rarer parameters on the row it returns.
#pragma once

#include <vector>

#include "drivers/DeviceCapabilities.h"

namespace ivra {

struct EffectTakes {
    bool multicolour;
    bool colour;
    bool brightness;
    bool speed;
};

constexpr EffectTakes kTakesAll{true, true, true, true};
constexpr EffectTakes kTakesSteady{true, true, true, false};
constexpr EffectTakes kTakesColourAndBrightness{false, true, true, false};
constexpr EffectTakes kTakesBrightness{false, false, true, false};
constexpr EffectTakes kTakesBrightnessAndSpeed{false, false, true, true};
constexpr EffectTakes kTakesNothing{false, false, false, false};

EffectCapability EffectRow(int index, EffectTakes takes, bool direction, bool sameMode = false);

// The nine effects of the light protocol the mouse pad and the headset
// share (breathing, steady, blink, colour cycle, off and the rest), with
// what each takes.
std::vector<EffectCapability> SharedNineEffects();

}  // namespace ivra
