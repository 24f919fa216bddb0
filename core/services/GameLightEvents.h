// Light events from games ("Game_Start", "Game_End", "Game_Kill",
// "Game_Death", all alike): the selected device shows the event's effect,
// and five seconds after the last event the effect it had before comes back.
//
// An event with action 0 remembers the device's effect in the light record
// ("OldLedmode": the effect when it is 1..20, else 1); actions 1 and 2
// switch without remembering. Each event, with or without a selected
// device, starts the five seconds again. The switch and the restore are
// light changes like any other: stored, saved and written to the device.
//
// Owner (UI) thread only; the restore runs on the timer service's thread,
// which is the owner's.
#pragma once

#include <cstdint>
#include <functional>

#include "base/TimerService.h"

namespace ivra {

class ILightingPart;

class GameLightEvents {
public:
    static constexpr int kRestoreTimer = 1066;
    static constexpr uint32_t kRestoreMs = 5000;

    // `selectedLights` gives the selected device's lights (null: no device
    // selected, or one without lights); `changed` is told after a change,
    // so the device's page shows it; `leaveSynchronised` takes the selected
    // device out of synchronised lighting before its effect changes.
    GameLightEvents(ITimerService& timers, std::function<ILightingPart*()> selectedLights,
                    std::function<void()> changed, std::function<void()> leaveSynchronised = {});
    ~GameLightEvents();
    GameLightEvents(const GameLightEvents&) = delete;
    GameLightEvents& operator=(const GameLightEvents&) = delete;

    // The values an event may carry: actions 0..2, effects 0..255.
    static bool ValidAction(int action) { return action >= 0 && action <= 2; }
    static bool ValidEffect(int effect) { return effect >= 0 && effect <= 255; }

    // An event with valid values (the caller refuses others).
    void OnEvent(int action, int effect);
    // Timer 1066: the remembered effect back on the selected device.
    void Restore();

private:
    ITimerService& timers_;
    std::function<ILightingPart*()> selectedLights_;
    std::function<void()> changed_;
    std::function<void()> leaveSynchronised_;
};

}  // namespace ivra
