// The common effects of synchronised lighting: the effects every lit device
// can show, and how a device's effect index maps to them. Each device says
// in its capabilities which of its effects shows each common effect;
// synchronised lighting maps the selected device's effect to a common
// effect and that to every other device.
#pragma once

#include <array>
#include <optional>

namespace ivra::light {

// The common effects.
namespace common {
constexpr int kBreathing = 0;
constexpr int kSteady = 1;
constexpr int kBlink = 2;
constexpr int kColourCycle = 3;
constexpr int kOff = 4;
}  // namespace common

constexpr int kCommonEffects = 5;
constexpr int kNoSuchEffect = -1;

// A device's effect index for each common effect, kNoSuchEffect where it
// cannot show it.
using CommonEffectColumn = std::array<int, kCommonEffects>;
constexpr CommonEffectColumn kNoCommonEffects = {kNoSuchEffect, kNoSuchEffect, kNoSuchEffect, kNoSuchEffect,
                                                 kNoSuchEffect};

// The common effect of a device's effect index; none for an index with no
// common effect.
std::optional<int> CommonEffectFor(const CommonEffectColumn& column, unsigned effectIndex);

// The device's effect index for a common effect; none when the device
// cannot show it (the keyboard has no blink and no colour cycle among them).
std::optional<unsigned> KindEffectFor(const CommonEffectColumn& column, int commonEffect);

}  // namespace ivra::light
