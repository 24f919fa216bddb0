/*
 * Draws the mouse's light effects into a caller's colour buffer. The owner thread changes the
 * record through SetRecord, Restart or ApplyRecord while the effect thread calls Pass, all under
 * stateLock_. Pass counts passes and calls StepLocked when the count reaches the pace; StepLocked
 * picks the effect by the record's effect index and lends shared steps the engine's step state
 * through RunShared. The overlays are applied after the lock is released.
 */
#include "models/lighting/MouseEffectEngine.h"

#include <algorithm>

#include "models/lighting/BaseEffectSteps.h"
#include "models/lighting/KeyLevelStep.h"
#include "models/lighting/LightTables.h"

namespace ivra::light {

namespace {

constexpr uint8_t kWave = 0;
constexpr uint8_t kColourCycle = 1;
constexpr uint8_t kBreathing = 2;
constexpr uint8_t kSteady = 3;
constexpr uint8_t kFlash = 4;
constexpr uint8_t kRipple = 5;
constexpr uint8_t kFourColourBreathing = 6;
constexpr uint8_t kFourColourBlink = 7;
constexpr uint8_t kOff = 8;

constexpr unsigned kRippleGroupHueStep = 12;
constexpr uint8_t kRippleLit = 255;

// The LEDs of each ripple group; kNone fills the unused places.
constexpr int kNone = -1;
constexpr std::array<std::array<int, 3>, MouseEffectEngine::kRippleGroups> kRippleGroupLeds = {{
    {0, 18, kNone},
    {1, 17, kNone},
    {2, 16, kNone},
    {3, 15, kNone},
    {4, 14, kNone},
    {5, 13, kNone},
    {6, 12, kNone},
    {7, 9, 11},
    {8, 9, 10},
}};

// Takes value modulo range first, so an index from another range still lands inside it, then moves
// one place with wrap-around: with range 4, 3 forward gives 0 and 0 backward gives 3.
uint8_t Cycle(uint8_t value, bool forward, unsigned range) {
    const unsigned current = value % range;
    return static_cast<uint8_t>(forward ? (current + 1) % range : (current + range - 1) % range);
}

}  // namespace

MouseEffectEngine::MouseEffectEngine(IClock& clock) : clock_(clock) {
    ResetLocked(LightInfo{}, clock.NowMs());
}

void MouseEffectEngine::ResetLocked(const LightInfo& record, uint64_t nowMs) {
    record_ = record;
    passes_ = 0;
    phase_ = 0;
    colourIndex_ = 0;
    lit_ = true;
    toggledAtMs_ = nowMs;
    clearBeforeStep_ = true;
    rippleLevels_.fill(0);
    rippleRing_.fill(0);
    rippleRing_[0] = 1;
}

void MouseEffectEngine::SetRecord(const LightInfo& record) {
    std::lock_guard<std::mutex> guard(stateLock_);
    record_ = record;
}

void MouseEffectEngine::Restart(const LightInfo& record) {
    const uint64_t now = clock_.NowMs();
    std::lock_guard<std::mutex> guard(stateLock_);
    ResetLocked(record, now);
}

// The lock is released before Restart or SetRecord runs, because each of them locks stateLock_
// itself and std::mutex is not recursive.
void MouseEffectEngine::ApplyRecord(const LightInfo& record) {
    bool restart = false;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        restart = record[info::kSelectItem] != record_[info::kSelectItem];
    }
    if (restart) {
        Restart(record);
    } else {
        SetRecord(record);
    }
}

void MouseEffectEngine::SetPerKeyList(std::vector<LightInfo> list) {
    overlays_.SetList(std::move(list), clock_.NowMs());
}

void MouseEffectEngine::SetRecordedSteps(std::vector<RecordedStep> steps) {
    recorded_.SetSteps(std::move(steps), clock_.NowMs());
}

uint8_t MouseEffectEngine::EffectIndex() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return record_[info::kSelectItem];
}

unsigned MouseEffectEngine::PassesPerStep() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return PassesPerStepLocked();
}

// Effects 0..8 step every SpeedPasses(speed) passes. Any higher index returns 0, so Pass steps,
// and plays the recorded list, on every pass.
unsigned MouseEffectEngine::PassesPerStepLocked() const {
    return record_[info::kSelectItem] <= kOff ? SpeedPasses(record_[info::kSpeed]) : 0;
}

size_t MouseEffectEngine::RecordedStepIndex() const {
    return recorded_.CurrentStep();
}

// With 7 passes per step, passes 1..6 only apply the overlays, and the 7th steps and puts passes_
// back to 0. Here the first step after a restart also waits for the count.
void MouseEffectEngine::Pass(std::vector<uint32_t>& colours) {
    const uint64_t now = clock_.NowMs();
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        if (++passes_ >= PassesPerStepLocked()) {
            passes_ = 0;
            StepLocked(colours, now);
        }
    }
    overlays_.Apply(colours, now);
}

void MouseEffectEngine::Step(std::vector<uint32_t>& colours) {
    const uint64_t now = clock_.NowMs();
    std::lock_guard<std::mutex> guard(stateLock_);
    StepLocked(colours, now);
}

// The toggle time goes through 32 bits, so after a shared step toggledAtMs_ holds the truncated
// millisecond count.
template <typename SharedStep>
void MouseEffectEngine::RunShared(SharedStep step) {
    EffectStepState state{phase_, colourIndex_, lit_, static_cast<uint32_t>(toggledAtMs_)};
    step(state);
    phase_ = state.phase;
    colourIndex_ = state.colourIndex;
    lit_ = state.toggle;
    toggledAtMs_ = state.toggleTime;
}

void MouseEffectEngine::StepRipple(std::vector<uint32_t>& colours) {
    const bool forward = record_[info::kFx] != 0;
    const bool multi = record_[info::kMultiColor] != 0;
    const uint8_t bright = Bright(record_[info::kLight]);
    const Rgb fixed = FixedColour(record_);
    // The per-group steps below add 12 each, so phase_ ends the step holding the last group's hue.
    phase_ = Cycle(phase_, forward, kHueWheelColours);
    // Groups whose ring place holds the mark jump to full level before the ring turns. Only places
    // 0..8 match a group, so places 9..22 are a gap in the mark's run.
    for (size_t group = 0; group < kRippleGroups; ++group) {
        if (rippleRing_[group] != 0) rippleLevels_[group] = kRippleLit;
    }
    // Forward, every mark moves one place up and the last comes round first.
    if (forward) {
        std::rotate(rippleRing_.rbegin(), rippleRing_.rbegin() + 1, rippleRing_.rend());
    } else {
        std::rotate(rippleRing_.begin(), rippleRing_.begin() + 1, rippleRing_.end());
    }
    // Group g shows the hue 12 x (g + 1) past the start phase. Groups 7 and 8 both list LED 9;
    // group 8 is written last, so LED 9 shows group 8's entry.
    for (size_t group = 0; group < kRippleGroups; ++group) {
        const uint8_t level = StepLevelDown(rippleLevels_[group], record_[info::kSelectItem]);
        rippleLevels_[group] = level;
        phase_ = static_cast<uint8_t>((phase_ + kRippleGroupHueStep) % kHueWheelColours);
        const uint32_t entry = PackLed(multi ? Hue(phase_) : fixed, Scale(level, bright));
        for (const int led : kRippleGroupLeds[group]) {
            if (led != kNone && static_cast<size_t>(led) < colours.size()) colours[static_cast<size_t>(led)] = entry;
        }
    }
}

void MouseEffectEngine::StepLocked(std::vector<uint32_t>& colours, uint64_t nowMs) {
    // The clearing leaves nothing from the previous effect on LEDs that the new effect does not
    // write.
    if (clearBeforeStep_) {
        StepOff(colours);
        clearBeforeStep_ = false;
    }
    // The shared blink steps keep time as 32-bit milliseconds.
    const auto now = static_cast<uint32_t>(nowMs);
    switch (record_[info::kSelectItem]) {
        case kWave: RunShared([&](EffectStepState& state) { StepLedWave(state, colours, record_); }); break;
        // The shared steps every lit device has.
        case kColourCycle: RunShared([&](EffectStepState& state) { StepHueCycle(state, colours, record_); }); break;
        case kBreathing: RunShared([&](EffectStepState& state) { StepBreathe(state, colours, record_); }); break;
        case kSteady: StepStatic(colours, record_); break;
        case kFlash: RunShared([&](EffectStepState& state) { StepFlash(state, colours, record_, now); }); break;
        case kRipple: StepRipple(colours); break;
        case kFourColourBreathing:
            RunShared([&](EffectStepState& state) { StepFourColourBreathe(state, colours, record_); });
            break;
        case kFourColourBlink:
            RunShared([&](EffectStepState& state) { StepFourColourBlink(state, colours, record_, now); });
            break;
        case kOff: StepOff(colours); break;
        // Indices 9 and up play the recorded list with the full clock time.
        default: recorded_.Play(colours, nowMs); break;
    }
}

}  // namespace ivra::light
