/*
 * Computes one frame of each basic lighting effect: each Step function reads the effect record's
 * direction, multi-colour flag, brightness and speed, updates the caller's EffectStepState, and
 * writes one packed colour into every LED slot of `colours`. The state carries over between calls,
 * so the caller must hand the same state back frame after frame. Breathing, hue-cycle and wave
 * steps advance once per call, while flash and blink steps go by elapsed milliseconds.
 */
#include "models/lighting/BaseEffectSteps.h"

#include <algorithm>

#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LightTables.h"

namespace ivra::light {

namespace {

// The phase count equals the curve size, so a phase indexes Curve128 directly.
constexpr unsigned kBreathPhases = kCurve128Size;  // 0..127
constexpr unsigned kSevenColours = 7;
constexpr unsigned kFourColours = 4;
constexpr unsigned kFlashHueStep = 16;

bool Forward(const LightInfo& record) {
    return record[info::kFx] != 0;
}
bool Multi(const LightInfo& record) {
    return record[info::kMultiColor] != 0;
}
uint8_t Level(const LightInfo& record) {
    return Bright(record[info::kLight]);
}

void Fill(std::vector<uint32_t>& colours, Rgb colour, uint8_t brightness) {
    std::fill(colours.begin(), colours.end(), PackLed(colour, brightness));
}

// Moves the breathing phase one step and, when it comes round to 0, the
// colour index on through `colourCount` colours.
void BreathePhase(EffectStepState& state, const LightInfo& record, unsigned colourCount) {
    // A phase or index another step left beyond this step's range is
    // brought into it first.
    unsigned phase = state.phase % kBreathPhases;
    state.colourIndex = static_cast<uint8_t>(state.colourIndex % colourCount);
    // Stepping backwards from 0 lands on 127 instead of wrapping below zero.
    if (Forward(record)) {
        phase = (phase + 1) % kBreathPhases;
    } else {
        phase = phase == 0 ? kBreathPhases - 1 : phase - 1;
    }
    state.phase = static_cast<uint8_t>(phase);
    // The colour moves on only when the phase reaches 0, in either direction: forward from 127, or
    // backward from 1.
    if (phase == 0) state.colourIndex = static_cast<uint8_t>((state.colourIndex + 1) % colourCount);
}

uint8_t BreatheBrightness(const EffectStepState& state, const LightInfo& record) {
    // The curve value scales the record's level; with level 200 and a curve value of 128 the
    // brightness is 200 * 128 / 256 = 100.
    return static_cast<uint8_t>(Level(record) * Curve128(state.phase) / 256);
}

// Whether half a blink period has passed since the last toggle; if so the
// toggle flips and its time is taken.
bool Toggled(EffectStepState& state, const LightInfo& record, uint32_t nowMs) {
    // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond clock: a
    // toggle at 0xFFFFFFF0 and now at 0x10 give 32 ms.
    if (static_cast<uint32_t>(nowMs - state.toggleTime) < BlinkHalfPeriodMs(record[info::kSpeed])) return false;
    state.toggle = !state.toggle;
    state.toggleTime = nowMs;
    return true;
}

}  // namespace

void StepBreathe(EffectStepState& state, std::vector<uint32_t>& colours, const LightInfo& record) {
    BreathePhase(state, record, kSevenColours);
    const Rgb colour = Multi(record) ? SevenColour(state.colourIndex) : FixedColour(record);
    Fill(colours, colour, BreatheBrightness(state, record));
}

void StepFourColourBreathe(EffectStepState& state, std::vector<uint32_t>& colours, const LightInfo& record) {
    BreathePhase(state, record, kFourColours);
    Fill(colours, FourColour(state.colourIndex), BreatheBrightness(state, record));
}

void StepStatic(std::vector<uint32_t>& colours, const LightInfo& record) {
    Fill(colours, FixedColour(record), Level(record));
}

void StepHueCycle(EffectStepState& state, std::vector<uint32_t>& colours, const LightInfo& record) {
    // A reverse record steps the hue wheel by -1 per frame.
    state.phase = HueAdvance(state.phase, Forward(record) ? 1 : -1);
    Fill(colours, Hue(state.phase), Level(record));
}

void StepFlash(EffectStepState& state, std::vector<uint32_t>& colours, const LightInfo& record, uint32_t nowMs) {
    if (Toggled(state, record, nowMs)) {
        // The hue moves 16 places at every toggle, both on and off, and a step past the wheel
        // restarts at 0 instead of carrying the remainder.
        const unsigned phase = state.phase + kFlashHueStep;
        state.phase = static_cast<uint8_t>(phase >= kHueWheelColours ? 0 : phase);
    }
    // During the off half of the blink every LED is dark.
    if (!state.toggle) {
        StepOff(colours);
        return;
    }
    const Rgb colour = Multi(record) ? Hue(state.phase) : FixedColour(record);
    Fill(colours, colour, Level(record));
}

void StepFourColourBlink(EffectStepState& state, std::vector<uint32_t>& colours, const LightInfo& record,
                         uint32_t nowMs) {
    // The phase is wrapped to the four colours before the toggle, because it may hold a value
    // outside that range.
    state.phase = static_cast<uint8_t>(state.phase % kFourColours);
    if (Toggled(state, record, nowMs)) state.phase = static_cast<uint8_t>((state.phase + 1) % kFourColours);
    if (!state.toggle) {
        StepOff(colours);
        return;
    }
    Fill(colours, FourColour(state.phase), Level(record));
}

void StepLedWave(EffectStepState& state, std::vector<uint32_t>& colours, const LightInfo& record) {
    constexpr unsigned kWaveSpacing = 7;
    const bool forward = Forward(record);
    // Multi-colour waves walk the hue wheel; a single colour walks the brightness curve instead.
    const unsigned range = Multi(record) ? kHueWheelColours : kCurve96Size;
    const unsigned current = state.phase % range;
    state.phase = static_cast<uint8_t>(forward ? (current + 1) % range : (current + range - 1) % range);
    const Rgb fixed = FixedColour(record);
    for (size_t i = 0; i < colours.size(); ++i) {
        // Neighbouring LEDs sit 7 places apart on the wave: with phase 10, LED 0 reads place 11
        // and LED 2 reads place 25, taken modulo the range.
        const size_t place = (state.phase + 1 + kWaveSpacing * i) % range;
        colours[i] = Multi(record) ? PackLed(Hue(static_cast<uint8_t>(place)), Level(record))
                                   : PackLed(fixed, Scale(Curve96(static_cast<unsigned>(place)), Level(record)));
    }
}

void StepOff(std::vector<uint32_t>& colours) {
    // A packed value of 0 is what every other step writes for an unlit LED.
    std::fill(colours.begin(), colours.end(), 0u);
}

}  // namespace ivra::light
