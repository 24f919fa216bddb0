// The mouse's software light effects (the preview of the mouse picture),
// over a colour buffer of any length (the mouse has 6 LEDs). Same shape as
// the headset's engine: a step of effects 0..8 runs every SpeedPasses(S)
// passes (28, 23, 18, 13, 7); the recorded step list runs on every pass;
// the per-key overlays follow every pass. A pass is one 64 Hz effect tick.
//
// Effects (B brightness level, S speed, D direction, M multicolour):
//   0 wave: M: the phase moves ±1 round the hue wheel and LED i shows hue
//     phase + 1 + 7i at B. Without M the phase runs 0..95 and LED i shows
//     the fixed colour at B x curve96(phase + 1 + 7i) / 256.
//   1 colour cycle: every LED hue phase; the phase moves ±1 per step.
//   2 breathing through the seven-colour list (M) or the fixed colour.
//   3 steady: the fixed colour.
//   4 flash: on and off every BlinkHalfPeriodMs(S) of clock time.
//   5 ripple: a mark runs round a ring of 23 places; while it is on one of
//     the first nine, that group's level jumps to 255. Every step each of
//     the nine LED groups (0+18, 1+17, 2+16, 3+15, 4+14, 5+13, 6+12, 7+9+11,
//     8+9+10) steps its level down and shows the fixed colour, or with M the
//     hue 12 further on than the group before, at B x level / 256. LEDs
//     beyond the buffer are skipped.
//   6 four-colour breathing: the 128-step curve, ±1 per step; each breath
//     takes the next of the four colours.
//   7 four-colour blink: on and off every BlinkHalfPeriodMs(S) of clock
//     time, the next of the four colours at each toggle.
//   8 off.
//   9 and above: the recorded step list (empty: dark).
// The first step after a restart clears the buffer; a restart also clears
// the ripple's levels and puts its mark back on place 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/lighting/LedEffectEngine.h"
#include "models/lighting/LightRecords.h"
#include "models/lighting/LightRecordLayout.h"

namespace ivra::light {

class MouseEffectEngine final : public LedEffectEngine {
public:
    explicit MouseEffectEngine(IClock& clock);

    static constexpr size_t kRippleGroups = 9;
    static constexpr size_t kRippleRingPlaces = 23;

private:
    bool DrawnHere(uint8_t effect) const override;
    void ResetEffectLocked() override;
    void StepEffectLocked(std::vector<uint32_t>& colours, uint64_t nowMs) override;
    void StepRipple(std::vector<uint32_t>& colours);

    std::array<uint8_t, kRippleGroups> rippleLevels_{};
    std::array<uint8_t, kRippleRingPlaces> rippleRing_{};
};

}  // namespace ivra::light
