// The headset's software light effects, over a colour buffer of any length
// (the headset has 13 LEDs). Same shape as the keyboard's engine, but the
// loop counts passes instead of effect ticks: a step of effects 0..4, 6 and
// 7 runs every SpeedPasses(S) passes (28, 23, 18, 13, 7); the recorded step
// list runs on every pass. The per-key overlays follow every pass. A pass is
// one 64 Hz effect tick: the thread that runs the engine calls Pass once at
// the start of each tick (EffectTicks.h), never in 1 ms passes.
//
// Effects (B brightness level, S speed, D direction, M multicolour):
//   0 hue shift: LED i shows hue phase + 16i; the phase moves ±1 per step.
//   1 colour cycle: every LED hue phase; the phase moves ±1 per step.
//   2 breathing: the 128-step curve, ±1 per step; each breath takes the next
//     colour of the seven-colour list (M) or the fixed colour.
//   3 steady: the fixed colour.
//   4 blink: on and off every BlinkHalfPeriodMs(S) of clock time, the hue
//     moving on by 16 at each toggle; hue (M) or fixed colour when on.
//   6 comet: a lit LED runs round the LEDs, ±1 per step, with a tail of
//     three LEDs at half, quarter and eighth brightness; its hue moves on by
//     4 per step (M), else the fixed colour.
//   7 alternating breath: even and odd LEDs breathe half a breath apart; M
//     gives them opposite hues, moving on by 16 with each breath.
//   8 off.
//   any other index: the recorded step list (empty: dark).
// The first step after a restart clears the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/lighting/LedEffectEngine.h"
#include "models/lighting/LightRecords.h"
#include "models/lighting/LightRecordLayout.h"

namespace ivra::light {

class HeadsetEffectEngine final : public LedEffectEngine {
public:
    explicit HeadsetEffectEngine(IClock& clock);

private:
    bool DrawnHere(uint8_t effect) const override;
    void ResetEffectLocked() override;
    void StepEffectLocked(std::vector<uint32_t>& colours, uint64_t nowMs) override;

    uint8_t hue_ = 0;
    size_t head_ = 0;
};

}  // namespace ivra::light
