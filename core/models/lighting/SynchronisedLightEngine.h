// The lighting every device in same mode shows together: one state (the
// common effect with the source device's brightness, speed, direction,
// multicolour flag and colour) and one animation, whose every step gives
// the one colour all synchronised lights take. Breathing, blinking and
// colour cycling therefore run in step on every device, whatever its kind.
//
// The steps are paced like the devices' own effects: on the 64 Hz effect
// tick, one step every 28, 23, 18, 13 or 7 ticks by speed level. The step
// state (breathing phase and hue, blink toggle and its time, cycle hue)
// runs on across state changes.
//
// Threads: the state is set on the owner thread and read by the light
// synchronisation thread; both take the engine's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "models/lighting/EffectTicks.h"
#include "models/lighting/LightTables.h"

namespace ivra::light {

struct SynchronisedLightState {
    uint8_t mode = 0;  // the common effect: 0 breathing, 1 steady, 2 blink, 3 colour cycle, 4 off
    uint8_t brightness = 0;
    uint8_t speed = 0;
    uint8_t direction = 0;
    uint8_t multicolour = 0;
    Rgb colour;
    bool operator==(const SynchronisedLightState&) const = default;
};

class SynchronisedLightEngine {
public:
    void SetState(const SynchronisedLightState& state);
    SynchronisedLightState State() const;

    // A pass at `nowMs`: counts the ticks since the previous pass and, when
    // the state's speed interval is reached, runs one step and gives the
    // colour (a colour buffer entry) every synchronised light takes.
    std::optional<uint32_t> Pass(uint64_t nowMs);
    // The first millisecond at which the next step is due.
    uint64_t NextStepMs() const;
    // One step now, whatever the count.
    uint32_t Step(uint64_t nowMs);

    // The step state, for tests and tools.
    struct StepState {
        uint8_t breathPhase = 0;
        uint8_t breathHue = 0;
        bool blinkLit = false;
        uint8_t blinkHue = 0;
        uint32_t lastBlinkMs = 0;
        uint8_t cycleHue = 0;
    };
    StepState Steps() const;

private:
    uint32_t StepLocked(uint64_t nowMs);

    mutable std::mutex mutex_;
    SynchronisedLightState state_;
    StepState steps_;
    EffectTickCounter ticks_;
};

}  // namespace ivra::light
