/*
 * Runs a device's LED effect loop. Pass counts passes and, every PassesPerStep, calls StepLocked.
 * StepLocked clears the buffer after a restart and then either lets the subclass paint the effect
 * or plays the recorded list. Per-key overlays follow every pass, outside the effect lock.
 * PassesUntilChange and SkipPasses let the caller sleep through passes that would not step.
 */
#include "models/lighting/LedEffectEngine.h"

#include "models/lighting/LightTables.h"

namespace ivra::light {

LedEffectEngine::LedEffectEngine(IClock& clock, bool firstStepAtOnce)
    : toggledAtMs_(clock.NowMs()), clock_(clock), firstStepAtOnce_(firstStepAtOnce) {}

void LedEffectEngine::SetRecord(const LightInfo& record) {
    std::lock_guard<std::mutex> guard(stateLock_);
    record_ = record;
}

void LedEffectEngine::Restart(const LightInfo& record) {
    const uint64_t now = clock_.NowMs();
    std::lock_guard<std::mutex> guard(stateLock_);
    record_ = record;
    passes_ = 0;
    phase_ = 0;
    colourIndex_ = 0;
    lit_ = true;
    toggledAtMs_ = now;
    clearBeforeStep_ = true;
    ResetEffectLocked();
}

void LedEffectEngine::ApplyRecord(const LightInfo& record) {
    bool restart = false;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        // The lock is released before Restart or SetRecord is called, because each takes it again
        // and std::mutex is not recursive.
        restart = record[info::kSelectItem] != record_[info::kSelectItem];
    }
    if (restart) {
        Restart(record);
    } else {
        SetRecord(record);
    }
}

void LedEffectEngine::SetPerKeyList(std::vector<LightInfo> list) {
    overlays_.SetList(std::move(list), clock_.NowMs());
}

void LedEffectEngine::SetRecordedSteps(std::vector<RecordedStep> steps) {
    recorded_.SetSteps(std::move(steps), clock_.NowMs());
}

uint8_t LedEffectEngine::EffectIndex() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return record_[info::kSelectItem];
}

unsigned LedEffectEngine::PassesPerStep() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return PassesPerStepLocked();
}

unsigned LedEffectEngine::PassesPerStepLocked() const {
    // This is 0 for recorded effects, so in Pass the incremented counter always reaches it and the
    // recorded list plays on every pass.
    return DrawnHere(record_[info::kSelectItem]) ? SpeedPasses(record_[info::kSpeed]) : 0;
}

unsigned LedEffectEngine::PassesUntilChange() const {
    if (overlays_.HasAny()) return 1;
    std::lock_guard<std::mutex> guard(stateLock_);
    const unsigned perStep = PassesPerStepLocked();
    // Overlays, the recorded list or a pending first step need the very next pass; otherwise, with
    // 28 passes per step and passes_ at 10, 18 more passes are needed.
    if (perStep == 0 || (firstStepAtOnce_ && clearBeforeStep_) || passes_ + 1 >= perStep) return 1;
    return perStep - passes_;
}

void LedEffectEngine::SkipPasses(uint64_t count) {
    std::lock_guard<std::mutex> guard(stateLock_);
    const unsigned perStep = PassesPerStepLocked();
    if (perStep == 0 || passes_ + 1 >= perStep) return;
    const uint64_t room = perStep - 1 - passes_;
    // Stops one short of a step: perStep 28, passes_ 10 and count 100 leave passes_ at 27, so the
    // next Pass steps.
    passes_ += static_cast<unsigned>(count < room ? count : room);
}

size_t LedEffectEngine::RecordedStepIndex() const {
    return recorded_.CurrentStep();
}

void LedEffectEngine::Pass(std::vector<uint32_t>& colours) {
    const uint64_t now = clock_.NowMs();
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        if (++passes_ >= PassesPerStepLocked() || (firstStepAtOnce_ && clearBeforeStep_)) {
            passes_ = 0;
            StepLocked(colours, now);
        }
    }
    // Applied outside the effect lock, over whatever the step left, even on passes that did not
    // step.
    overlays_.Apply(colours, now);
}

void LedEffectEngine::Step(std::vector<uint32_t>& colours) {
    const uint64_t now = clock_.NowMs();
    std::lock_guard<std::mutex> guard(stateLock_);
    StepLocked(colours, now);
}

void LedEffectEngine::StepLocked(std::vector<uint32_t>& colours, uint64_t nowMs) {
    if (clearBeforeStep_) {
        StepOff(colours);
        clearBeforeStep_ = false;
    }
    if (DrawnHere(record_[info::kSelectItem])) {
        StepEffectLocked(colours, nowMs);
    } else {
        recorded_.Play(colours, nowMs);
    }
}

}  // namespace ivra::light
