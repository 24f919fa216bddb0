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

// Effect 6: one group per LED; effect 7: LED 1 with 14, 2 with 13 .. 7 with 8.
const std::vector<std::vector<size_t>>& SingleGroups() {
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
        for (size_t g = 0; g < kPairs; ++g) made.push_back({g + 1, kPadLeds - 1 - g});
        return made;
    }();
    return kGroups;
}

}  // namespace

PadEffectEngine::PadEffectEngine(IClock& clock) : LedEffectEngine(clock, true) {
    ResetEffectLocked();
}

bool PadEffectEngine::DrawnHere(uint8_t effect) const {
    return effect <= kOff && effect != kRecorded;
}

void PadEffectEngine::ResetEffectLocked() {
    ringMovesNow_ = true;
    rippleColoured_ = false;
    levels_.fill(0);
    ring_.fill(0);
    ring_[0] = 1;
}

void PadEffectEngine::StepRipple(std::vector<uint32_t>& colours, const std::vector<std::vector<size_t>>& groups,
                                 size_t ringPlaces, bool ringForward) {
    const bool forward = record_[info::kFx] != 0;
    const bool multi = record_[info::kMultiColor] != 0;
    const uint8_t bright = Bright(record_[info::kLight]);
    const Rgb fixed = FixedColour(record_);
    phase_ = static_cast<uint8_t>(forward ? (phase_ + 1) % kHueWheelColours
                                          : (phase_ + kHueWheelColours - 1) % kHueWheelColours);
    if (ringMovesNow_) {
        for (size_t g = 0; g < groups.size() && g < ringPlaces; ++g) {
            if (ring_[g] != 0) levels_[g] = kRippleLit;
        }
        const auto first = ring_.begin();
        const auto last = ring_.begin() + static_cast<std::ptrdiff_t>(ringPlaces);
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
            colour = hold && lead < colours.size() ? LedColour(colours[lead]) : Hue(phase_);
        }
        for (const size_t led : groups[g]) {
            if (led < colours.size()) colours[led] = PackLed(colour, Scale(level, bright));
        }
    }
    rippleColoured_ = true;
}

void PadEffectEngine::StepEffectLocked(std::vector<uint32_t>& colours, uint64_t nowMs) {
    const auto now = static_cast<uint32_t>(nowMs);
    switch (record_[info::kSelectItem]) {
        // The shared steps every lit device has.
        case kWave: RunShared([&](EffectStepState& state) { StepLedWave(state, colours, record_); }); break;
        case kColourCycle: RunShared([&](EffectStepState& state) { StepHueCycle(state, colours, record_); }); break;
        case kBreathing: RunShared([&](EffectStepState& state) { StepBreathe(state, colours, record_); }); break;
        case kSteady: StepStatic(colours, record_); break;
        case kFlash: RunShared([&](EffectStepState& state) { StepFlash(state, colours, record_, now); }); break;
        case kRippleAll: StepRipple(colours, SingleGroups(), kRingPlaces, record_[info::kFx] != 0); break;
        case kRipplePairs: StepRipple(colours, PairGroups(), kPairRingPlaces, record_[info::kFx] == 0); break;
        case kOff: StepOff(colours); break;
        default: break;
    }
}

}  // namespace ivra::light
