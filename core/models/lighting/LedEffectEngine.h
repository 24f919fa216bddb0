// What the light engines of the devices with a few LEDs (the mouse, the
// pad, the headset) share: the light record, the restart of an effect, the
// pass count that runs a step every SpeedPasses(S) passes (28, 23, 18, 13,
// 7), the recorded step list on every pass for the effects the engine does
// not draw, the per-LED overlays after every pass, and the step state of
// the shared steps (BaseEffectSteps.h). A pass is one 64 Hz effect tick.
// Each kind's engine draws its own effects (StepEffectLocked) and keeps the
// state they need (ResetEffectLocked). The first step after a restart
// clears the buffer.
//
// Thread-safe: the effect thread runs Pass while the owner thread changes
// the record, the lists and the steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/Clock.h"
#include "models/lighting/BaseEffectSteps.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LightRecords.h"
#include "models/lighting/PerKeyOverlays.h"
#include "models/lighting/RecordedStepPlayer.h"

namespace ivra::light {

class LedEffectEngine {
public:
    virtual ~LedEffectEngine() = default;
    LedEffectEngine(const LedEffectEngine&) = delete;
    LedEffectEngine& operator=(const LedEffectEngine&) = delete;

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

    // How many passes from now the next one that can change the colours
    // comes: 1 when every pass can (the recorded list, per-LED overlays, a
    // first step due), else the passes left until the next step. A thread
    // may sleep that many ticks and count the passes in between with
    // SkipPasses.
    unsigned PassesUntilChange() const;
    // Counts passes that went by without being run (they could not change
    // the colours); never more than leave the next step due.
    void SkipPasses(uint64_t count);

    uint8_t EffectIndex() const;
    unsigned PassesPerStep() const;  // 0: the recorded list, every pass
    size_t RecordedStepIndex() const;

protected:
    // `firstStepAtOnce`: the first pass after a restart steps whatever the
    // count, so a new effect shows without waiting a step.
    LedEffectEngine(IClock& clock, bool firstStepAtOnce);

    // Whether the engine draws `effect` itself (else the recorded list plays).
    virtual bool DrawnHere(uint8_t effect) const = 0;
    // The kind's own effect state back to its start (under the state lock).
    virtual void ResetEffectLocked() {}
    // One step of an effect the engine draws (under the state lock).
    virtual void StepEffectLocked(std::vector<uint32_t>& colours, uint64_t nowMs) = 0;

    // Runs one of the shared effect steps on this engine's step state.
    template <typename SharedStep>
    void RunShared(SharedStep step) {
        EffectStepState state{phase_, colourIndex_, lit_, static_cast<uint32_t>(toggledAtMs_)};
        step(state);
        phase_ = state.phase;
        colourIndex_ = state.colourIndex;
        lit_ = state.toggle;
        toggledAtMs_ = state.toggleTime;
    }

    // The record of the running effect and the shared step state; the
    // derived engines touch them under the state lock only.
    LightInfo record_{};
    uint8_t phase_ = 0;
    uint8_t colourIndex_ = 0;
    bool lit_ = true;
    uint64_t toggledAtMs_ = 0;

private:
    void StepLocked(std::vector<uint32_t>& colours, uint64_t nowMs);
    unsigned PassesPerStepLocked() const;

    IClock& clock_;
    const bool firstStepAtOnce_;
    mutable std::mutex stateLock_;
    unsigned passes_ = 0;
    bool clearBeforeStep_ = true;
    PerKeyOverlays overlays_;
    RecordedStepPlayer recorded_;
};

}  // namespace ivra::light
