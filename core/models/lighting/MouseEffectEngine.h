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
#include <mutex>
#include <vector>

#include "models/lighting/LightRecords.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/PerKeyOverlays.h"
#include "models/lighting/RecordedStepPlayer.h"
#include "base/Clock.h"

namespace ivra::light {

class MouseEffectEngine {
public:
    explicit MouseEffectEngine(IClock& clock);

    // Takes the record's values; the effect runs on without a restart.
    void SetRecord(const LightInfo& record);
    // Takes the record and starts its effect afresh.
    void Restart(const LightInfo& record);
    // Restart when the effect index differs from the current one, else
    // SetRecord.
    void ApplyRecord(const LightInfo& record);

    void SetPerKeyList(std::vector<LightInfo> list);
    void SetRecordedSteps(std::vector<RecordedStep> steps);

    // One pass of the effect loop.
    void Pass(std::vector<uint32_t>& colours);
    // One step of the current effect, now.
    void Step(std::vector<uint32_t>& colours);

    uint8_t EffectIndex() const;
    unsigned PassesPerStep() const;  // 0: the recorded list, every pass
    size_t RecordedStepIndex() const;

    static constexpr size_t kRippleGroups = 9;
    static constexpr size_t kRippleRingPlaces = 23;

private:
    void StepLocked(std::vector<uint32_t>& colours, uint64_t nowMs);
    void StepRipple(std::vector<uint32_t>& colours);
    // Runs one of the shared effect steps on this engine's step state.
    template <typename SharedStep>
    void RunShared(SharedStep step);
    unsigned PassesPerStepLocked() const;
    void ResetLocked(const LightInfo& record, uint64_t nowMs);

    IClock& clock_;
    mutable std::mutex stateLock_;
    LightInfo record_{};
    unsigned passes_ = 0;
    uint8_t phase_ = 0;
    uint8_t colourIndex_ = 0;
    bool lit_ = true;
    uint64_t toggledAtMs_ = 0;
    bool clearBeforeStep_ = true;
    std::array<uint8_t, kRippleGroups> rippleLevels_{};
    std::array<uint8_t, kRippleRingPlaces> rippleRing_{};

    PerKeyOverlays overlays_;
    RecordedStepPlayer recorded_;
};

}  // namespace ivra::light
