// The mouse pad's software light effects, over a colour buffer of any
// length (the pad has 15 LEDs). Same shape as the headset's engine: a step
// of effects 0..4 and 6..8 runs every SpeedPasses(S) passes (28, 23, 18, 13,
// 7); the recorded step list runs on every pass; the per-LED effect list
// follows every pass. A pass is one 64 Hz effect tick.
//
// Effects (B brightness level, S speed, D direction, M multicolour):
//   0 wave: the wave along the LEDs the mouse shows (StepLedWave).
//   1 colour cycle, 2 breathing, 3 steady, 4 flash: the shared steps.
//   5 the recorded step list (empty: dark).
//   6 ripple over all LEDs: a mark runs round a ring of 23 places, moving
//     every second step (forward when D); while it is on place i < 15, LED
//     i's level jumps to 255. Every step each LED's level steps down and the
//     LED shows the fixed colour, or with M the hue 12 further on than the
//     LED before, at B x level / 256. With M an LED keeps its colour while
//     the first LED (forward) or the last (backward) is still lit, so the
//     colour changes once per round; the first step after a restart always
//     colours them (there is no colour to keep yet).
//   7 ripple over the pairs (1, 14), (2, 13) .. (7, 8): the same over a ring
//     of 8 places (forward when D is clear), pair g taking level g; both
//     LEDs of a pair show the same colour and level.
//   8 off.
//   9 and above: the recorded step list (empty: dark).
// The first pass after a restart steps at once and clears the buffer
// first, so a new effect shows without waiting a step; a restart also clears
// the ripple levels and puts the mark back on place 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LedEffectEngine.h"
#include "models/lighting/LightRecords.h"

namespace ivra::light {

class PadEffectEngine final : public LedEffectEngine {
public:
    explicit PadEffectEngine(IClock& clock);

    static constexpr size_t kRingPlaces = 23;
    static constexpr size_t kPairRingPlaces = 8;
    static constexpr size_t kMaxRippleGroups = 15;

private:
    bool DrawnHere(uint8_t effect) const override;
    void ResetEffectLocked() override;
    void StepEffectLocked(std::vector<uint32_t>& colours, uint64_t nowMs) override;
    // Effects 6 and 7: `groups` lists the LEDs of each group (a single LED
    // or a pair); the mark runs over the first `ringPlaces` ring places.
    void StepRipple(std::vector<uint32_t>& colours, const std::vector<std::vector<size_t>>& groups, size_t ringPlaces,
                    bool ringForward);

    bool ringMovesNow_ = true;     // the ring moves every second ripple step
    bool rippleColoured_ = false;  // the ripple has given the LEDs their colours once
    std::array<uint8_t, kMaxRippleGroups> levels_{};
    std::array<uint8_t, kRingPlaces> ring_{};
};

}  // namespace ivra::light
