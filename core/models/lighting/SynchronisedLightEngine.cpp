/*
 * Keeps the shared same-mode state and the step state behind one mutex. Pass and Step both end in
 * StepLocked, which advances the current mode's step values (none for steady) and packs one colour
 * at the state's brightness.
 */
#include "models/lighting/SynchronisedLightEngine.h"

#include "models/lighting/SameMode.h"

namespace ivra::light {

namespace {
constexpr uint8_t kBreathHueStep = 16;
constexpr uint8_t kBlinkHueStep = 14;
constexpr uint8_t kLastPhase = kCurve128Size - 1;
}  // namespace

void SynchronisedLightEngine::SetState(const SynchronisedLightState& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

SynchronisedLightState SynchronisedLightEngine::State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

SynchronisedLightEngine::StepState SynchronisedLightEngine::Steps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
}

std::optional<uint32_t> SynchronisedLightEngine::Pass(uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_.Poll(nowMs);
    // There is no step and no colour until the counter reports that the speed's interval has been
    // reached.
    if (!ticks_.TakeStepIfDue(SpeedPasses(state_.speed))) return std::nullopt;
    return StepLocked(nowMs);
}

uint64_t SynchronisedLightEngine::NextStepMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ticks_.DueMs(SpeedPasses(state_.speed));
}

uint32_t SynchronisedLightEngine::Step(uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    return StepLocked(nowMs);
}

// Called only with mutex_ held, by Pass and by Step.
uint32_t SynchronisedLightEngine::StepLocked(uint64_t nowMs) {
    const uint8_t bright = Bright(state_.brightness);
    switch (state_.mode) {
        case common::kBreathing: {
            uint8_t& phase = steps_.breathPhase;
            if (state_.direction != 0) {
                // Up runs from 0 to kLastPhase and wraps to 0; down runs the other way. Either way
                // phases 0 and 1 are met once per cycle, so the hue moves two steps of 16 each
                // cycle.
                phase = phase >= kLastPhase ? 0 : static_cast<uint8_t>(phase + 1);
            } else {
                phase = phase == 0 ? kLastPhase : static_cast<uint8_t>(phase - 1);
            }
            // The hue moves on only while the lights are dark (phase 0 and 1).
            if (state_.multicolour != 0 && phase <= 1) {
                steps_.breathHue = static_cast<uint8_t>(steps_.breathHue + kBreathHueStep);
                if (steps_.breathHue >= kHueWheelColours) steps_.breathHue = 0;
            }
            const Rgb colour = state_.multicolour != 0 ? Hue(steps_.breathHue) : state_.colour;
            // The brightness is scaled by the curve's value at the phase, divided by 256.
            return PackLed(colour, static_cast<uint8_t>(bright * Curve128(phase) / 256));
        }
        case common::kSteady: return PackLed(state_.colour, bright);
        case common::kBlink: {
            const auto now = static_cast<uint32_t>(nowMs);
            // Unsigned subtraction keeps this right when the 32-bit millisecond count wraps.
            // Because lastBlinkMs starts at 0, the first toggle comes as soon as the time reaches
            // one half period.
            if (now - steps_.lastBlinkMs >= BlinkHalfPeriodMs(state_.speed)) {
                steps_.blinkLit = !steps_.blinkLit;
                steps_.lastBlinkMs = now;
                // The hue moves on at every toggle, including the one to dark, so successive lit
                // halves differ by two steps of 14.
                steps_.blinkHue = static_cast<uint8_t>(steps_.blinkHue + kBlinkHueStep);
                if (steps_.blinkHue >= kHueWheelColours) steps_.blinkHue = 0;
            }
            if (!steps_.blinkLit) return PackLed({}, 0);
            return PackLed(state_.multicolour != 0 ? Hue(steps_.blinkHue) : state_.colour, bright);
        }
        case common::kColourCycle:
            steps_.cycleHue = HueAdvance(steps_.cycleHue, 1);
            return PackLed(Hue(steps_.cycleHue), bright);
        // The off mode and any unknown mode give black at zero brightness.
        default: return PackLed({}, 0);
    }
}

}  // namespace ivra::light
