/*
 * Draws the mouse pad's light effects into a caller's colour buffer. The owner thread changes the
 * record while the effect thread calls Pass, and both go through stateLock_. Pass counts passes up
 * to the pace and calls StepLocked, which picks the effect by index. It lends shared steps the
 * engine state through RunShared and runs both ripples through StepRipple. The ring, levels and
 * hold flags persist between ripple steps, and only a restart puts them back.
 */
#include "models/lighting/PadEffectEngine.h"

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
constexpr uint8_t kRecorded = 5;
constexpr uint8_t kRippleAll = 6;
constexpr uint8_t kRipplePairs = 7;
constexpr uint8_t kOff = 8;

constexpr unsigned kRippleHueStep = 12;
constexpr uint8_t kRippleLit = 255;
constexpr size_t kPairs = 7;
constexpr size_t kPadLeds = 15;

// Effects 0..8 except 5 are drawn here. Effect 5 and indices 9 and up get 0 passes per step, so
// they play the recorded list on every pass.
bool DrawnHere(uint8_t effect) {
    return effect <= kOff && effect != kRecorded;
}

// Effect 6: one group per LED; effect 7: LED 1 with 14, 2 with 13 .. 7 with 8.
const std::vector<std::vector<size_t>>& SingleGroups() {
    // The groups are built once on first use, one group for each of LEDs 0..14.
    static const std::vector<std::vector<size_t>> kGroups = [] {
        std::vector<std::vector<size_t>> made;
        for (size_t i = 0; i < kPadLeds; ++i) made.push_back({i});
        return made;
    }();
    return kGroups;
}

const std::vector<std::vector<size_t>>& PairGroups() {
    static const std::vector<std::vector<size_t>> kGroups = [] {
        std::vector<std::vector<size_t>> made;
        // Pair g joins LED g + 1 with LED 14 - g, so g = 0 gives (1, 14) and g = 6 gives (7, 8).
        // LED 0 is in no pair.
        for (size_t g = 0; g < kPairs; ++g) made.push_back({g + 1, kPadLeds - 1 - g});
        return made;
    }();
    return kGroups;
}

}  // namespace

PadEffectEngine::PadEffectEngine(IClock& clock) : clock_(clock) {
    ResetLocked(LightInfo{}, clock.NowMs());
}

void PadEffectEngine::ResetLocked(const LightInfo& record, uint64_t nowMs) {
    record_ = record;
    passes_ = 0;
    phase_ = 0;
    colourIndex_ = 0;
    lit_ = true;
    toggledAtMs_ = nowMs;
    clearBeforeStep_ = true;
    // After a restart the first ripple step moves the mark, and it takes its colours from the hue
    // wheel because there is no colour to keep yet.
    ringMovesNow_ = true;
    rippleColoured_ = false;
    levels_.fill(0);
    ring_.fill(0);
    ring_[0] = 1;
}

void PadEffectEngine::SetRecord(const LightInfo& record) {
    std::lock_guard<std::mutex> guard(stateLock_);
    record_ = record;
}

void PadEffectEngine::Restart(const LightInfo& record) {
    const uint64_t now = clock_.NowMs();
    std::lock_guard<std::mutex> guard(stateLock_);
    ResetLocked(record, now);
}

void PadEffectEngine::ApplyRecord(const LightInfo& record) {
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

void PadEffectEngine::SetPerKeyList(std::vector<LightInfo> list) {
    overlays_.SetList(std::move(list), clock_.NowMs());
}

void PadEffectEngine::SetRecordedSteps(std::vector<RecordedStep> steps) {
    recorded_.SetSteps(std::move(steps), clock_.NowMs());
}

uint8_t PadEffectEngine::EffectIndex() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return record_[info::kSelectItem];
}

unsigned PadEffectEngine::PassesPerStep() const {
    std::lock_guard<std::mutex> guard(stateLock_);
    return PassesPerStepLocked();
}

unsigned PadEffectEngine::PassesPerStepLocked() const {
    return DrawnHere(record_[info::kSelectItem]) ? SpeedPasses(record_[info::kSpeed]) : 0;
}

size_t PadEffectEngine::RecordedStepIndex() const {
    return recorded_.CurrentStep();
}

void PadEffectEngine::Pass(std::vector<uint32_t>& colours) {
    const uint64_t now = clock_.NowMs();
    {
        // clearBeforeStep_ is set only by a restart and cleared by StepLocked, so one step follows
        // each restart whatever the count.
        std::lock_guard<std::mutex> guard(stateLock_);
        // A restarted effect shows at once, then steps at its pace.
        if (++passes_ >= PassesPerStepLocked() || clearBeforeStep_) {
            passes_ = 0;
            StepLocked(colours, now);
        }
    }
    overlays_.Apply(colours, now);
}

void PadEffectEngine::Step(std::vector<uint32_t>& colours) {
    const uint64_t now = clock_.NowMs();
    std::lock_guard<std::mutex> guard(stateLock_);
    StepLocked(colours, now);
}

template <typename SharedStep>
void PadEffectEngine::RunShared(SharedStep step) {
    EffectStepState state{phase_, colourIndex_, lit_, static_cast<uint32_t>(toggledAtMs_)};
    step(state);
    phase_ = state.phase;
    colourIndex_ = state.colourIndex;
    lit_ = state.toggle;
    toggledAtMs_ = state.toggleTime;
}

void PadEffectEngine::StepRipple(std::vector<uint32_t>& colours, const std::vector<std::vector<size_t>>& groups,
                                 size_t ringPlaces, bool ringForward) {
    const bool forward = record_[info::kFx] != 0;
    const bool multi = record_[info::kMultiColor] != 0;
    const uint8_t bright = Bright(record_[info::kLight]);
    const Rgb fixed = FixedColour(record_);
    // The hue phase moves one place per step, forward when D is set, and then the groups add 12
    // each.
    phase_ = static_cast<uint8_t>(forward ? (phase_ + 1) % kHueWheelColours
                                          : (phase_ + kHueWheelColours - 1) % kHueWheelColours);
    // ringMovesNow_ flips on every call, so the mark moves on the 1st, 3rd, 5th … ripple step
    // after a restart.
    if (ringMovesNow_) {
        // A place lights only a group below both the group count and ringPlaces. In the pair
        // ripple, place 7 has no group; in the all-LED ripple, places 15..22 have none.
        for (size_t g = 0; g < groups.size() && g < ringPlaces; ++g) {
            if (ring_[g] != 0) levels_[g] = kRippleLit;
        }
        const auto first = ring_.begin();
        const auto last = ring_.begin() + static_cast<std::ptrdiff_t>(ringPlaces);
        // With last - 1 in front, each mark moves one place up and the mark on the last place
        // comes round to 0. The other call moves them down. Only the first ringPlaces entries
        // turn.
        if (ringForward) {
            std::rotate(first, last - 1, last);
        } else {
            std::rotate(first, first + 1, last);
        }
    }
    ringMovesNow_ = !ringMovesNow_;
    // With M the colours hold while the group the wave starts from is lit.
    const bool hold = rippleColoured_ && (forward ? levels_[0] : levels_[groups.size() - 1]) != 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        const uint8_t level = StepLevelDown(levels_[g], record_[info::kSelectItem]);
        levels_[g] = level;
        Rgb colour = fixed;
        if (multi) {
            phase_ = static_cast<uint8_t>((phase_ + kRippleHueStep) % kHueWheelColours);
            const size_t lead = groups[g].front();
            // A held LED takes its colour back from its current buffer entry. The phase still
            // advances 12 per group, so the hues after the hold are not the ones before it.
            colour = hold && lead < colours.size() ? LedColour(colours[lead]) : Hue(phase_);
        }
        for (const size_t led : groups[g]) {
            // Both LEDs of a pair get the same entry, and LEDs beyond the buffer are skipped.
            if (led < colours.size()) colours[led] = PackLed(colour, Scale(level, bright));
        }
    }
    rippleColoured_ = true;
}

void PadEffectEngine::StepLocked(std::vector<uint32_t>& colours, uint64_t nowMs) {
    // Clears the buffer once on the first step after a restart.
    if (clearBeforeStep_) {
        StepOff(colours);
        clearBeforeStep_ = false;
    }
    const auto now = static_cast<uint32_t>(nowMs);
    switch (record_[info::kSelectItem]) {
        // The shared steps every lit device has.
        case kWave: RunShared([&](EffectStepState& state) { StepLedWave(state, colours, record_); }); break;
        case kColourCycle: RunShared([&](EffectStepState& state) { StepHueCycle(state, colours, record_); }); break;
        case kBreathing: RunShared([&](EffectStepState& state) { StepBreathe(state, colours, record_); }); break;
        case kSteady: StepStatic(colours, record_); break;
        case kFlash: RunShared([&](EffectStepState& state) { StepFlash(state, colours, record_, now); }); break;
        // Effect 6 turns the ring forward when D is set. Effect 7 turns it forward when D is
        // clear, while its hue phase still follows D.
        case kRippleAll: StepRipple(colours, SingleGroups(), kRingPlaces, record_[info::kFx] != 0); break;
        case kRipplePairs: StepRipple(colours, PairGroups(), kPairRingPlaces, record_[info::kFx] == 0); break;
        case kOff: StepOff(colours); break;
        // Effect 5 and indices 9 and up play the recorded list.
        default: recorded_.Play(colours, nowMs); break;
    }
}

}  // namespace ivra::light
