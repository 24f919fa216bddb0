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
#include <mutex>
#include <vector>

#include "base/Clock.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LightRecords.h"
#include "models/lighting/PerKeyOverlays.h"
#include "models/lighting/RecordedStepPlayer.h"

namespace ivra::light {

class PadEffectEngine {
public:
    explicit PadEffectEngine(IClock& clock);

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

    static constexpr size_t kRingPlaces = 23;
    static constexpr size_t kPairRingPlaces = 8;
    static constexpr size_t kMaxRippleGroups = 15;

private:
    void StepLocked(std::vector<uint32_t>& colours, uint64_t nowMs);
    // Effects 6 and 7: `groups` lists the LEDs of each group (a single LED
    // or a pair); the mark runs over the first `ringPlaces` ring places.
    void StepRipple(std::vector<uint32_t>& colours, const std::vector<std::vector<size_t>>& groups, size_t ringPlaces,
                    bool ringForward);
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
    bool ringMovesNow_ = true;     // the ring moves every second ripple step
    bool rippleColoured_ = false;  // the ripple has given the LEDs their colours once
    std::array<uint8_t, kMaxRippleGroups> levels_{};
    std::array<uint8_t, kRingPlaces> ring_{};

    PerKeyOverlays overlays_;
    RecordedStepPlayer recorded_;
};

}  // namespace ivra::light
