/*
 * Draws the headset's own effects on top of LedEffectEngine. DrawnHere picks which indices are
 * painted here, and ResetEffectLocked clears the comet and breath state on restart.
 * StepEffectLocked paints one step from the shared phase plus this engine's own hue and head.
 */
#include "models/lighting/HeadsetEffectEngine.h"

#include <algorithm>

#include "models/lighting/BaseEffectSteps.h"
#include "models/lighting/LightTables.h"

namespace ivra::light {

namespace {

constexpr uint8_t kHueShift = 0;
constexpr uint8_t kColourCycle = 1;
constexpr uint8_t kBreathing = 2;
constexpr uint8_t kSteady = 3;
constexpr uint8_t kBlink = 4;
constexpr uint8_t kRecorded = 5;
constexpr uint8_t kComet = 6;
constexpr uint8_t kAlternatingBreath = 7;
constexpr uint8_t kOff = 8;

constexpr unsigned kBreathLength = 128;
constexpr unsigned kHueShiftSpacing = 16;
constexpr int kCometHueStep = 4;
constexpr unsigned kCometTail = 3;
constexpr int kBreathHueStep = 16;

// Takes the value modulo the range first, so a phase another effect left out of range is brought
// back in: 150 in range 128 steps forward to 23, and 0 steps back to 127.
uint8_t Cycle(uint8_t value, bool forward, unsigned range) {
    const unsigned current = value % range;
    return static_cast<uint8_t>(forward ? (current + 1) % range : (current + range - 1) % range);
}

void Fill(std::vector<uint32_t>& colours, uint32_t value) {
    std::fill(colours.begin(), colours.end(), value);
}

}  // namespace

// False: after a restart, the first step still waits out its full pass count.
HeadsetEffectEngine::HeadsetEffectEngine(IClock& clock) : LedEffectEngine(clock, false) {}

bool HeadsetEffectEngine::DrawnHere(uint8_t effect) const {
    // Index 5 and anything above 8 go to the recorded step list.
    return effect <= kOff && effect != kRecorded;
}

void HeadsetEffectEngine::ResetEffectLocked() {
    hue_ = 0;
    head_ = 0;
}

void HeadsetEffectEngine::StepEffectLocked(std::vector<uint32_t>& colours, uint64_t nowMs) {
    const uint8_t effect = record_[info::kSelectItem];
    const bool forward = record_[info::kFx] != 0;
    const bool multi = record_[info::kMultiColor] != 0;
    const uint8_t bright = Bright(record_[info::kLight]);
    const Rgb fixed = FixedColour(record_);
    switch (effect) {
        case kHueShift:
            phase_ = Cycle(phase_, forward, kHueWheelColours);
            for (size_t i = 0; i < colours.size(); ++i) {
                // LED i is 16 hues ahead of LED i-1: phase 5 gives LED 2 hue 37.
                colours[i] =
                    PackLed(Hue(static_cast<uint8_t>((phase_ + kHueShiftSpacing * i) % kHueWheelColours)), bright);
            }
            break;
        // The shared steps every lit device has.
        case kColourCycle: RunShared([&](EffectStepState& state) { StepHueCycle(state, colours, record_); }); break;
        case kBreathing: RunShared([&](EffectStepState& state) { StepBreathe(state, colours, record_); }); break;
        case kSteady: StepStatic(colours, record_); break;
        case kBlink:
            RunShared(
                [&](EffectStepState& state) { StepFlash(state, colours, record_, static_cast<uint32_t>(nowMs)); });
            break;
        case kComet: {
            const size_t count = colours.size();
            // An empty buffer skips the step, since count is used as a modulus below.
            if (count == 0) break;
            head_ = forward ? (head_ + 1) % count : (head_ + count - 1) % count;
            hue_ = HueAdvance(hue_, kCometHueStep);
            Fill(colours, 0);
            const Rgb colour = multi ? Hue(hue_) : fixed;
            for (unsigned k = 0; k <= kCometTail && k < count; ++k) {
                // Going forward, the tail trails behind the head: with 13 LEDs and head 0 it lies
                // on 12, 11 and 10, at bright halved, quartered and eighthed.
                const size_t at = forward ? (head_ + count - k) % count : (head_ + k) % count;
                colours[at] = PackLed(colour, static_cast<uint8_t>(bright >> k));
            }
            break;
        }
        case kAlternatingBreath: {
            phase_ = Cycle(phase_, forward, kBreathLength);
            if (phase_ == 0) hue_ = HueAdvance(hue_, kBreathHueStep);
            const uint32_t even = PackLed(multi ? Hue(hue_) : fixed, Scale(Curve128(phase_), bright));
            const uint32_t odd =
                PackLed(multi ? Hue(HueAdvance(hue_, 96)) : fixed, Scale(Curve128(phase_ + 64u), bright));
            for (size_t i = 0; i < colours.size(); ++i) colours[i] = i % 2 == 0 ? even : odd;
            break;
        }
        case kOff: StepOff(colours); break;
        default: break;
    }
}

}  // namespace ivra::light
