/*
 * Switches the selected device's light effect for a game event and later puts back an earlier
 * effect. OnEvent reads the device's light record, saves a return effect in it only for action 0,
 * writes the new effect and arms the restore timer. Restore copies that saved returnEffect back
 * into the effect. Both paths read the selection afresh through selectedLights_, so they act on
 * whichever device is selected when they run.
 */
#include "services/GameLightEvents.h"

#include "base/DebugOutput.h"
#include "drivers/parts/LightingPart.h"

namespace ivra {

namespace {

// Effects 1..20 are the device's own; anything else returns to effect 1.
constexpr int kFirstEffect = 1;
constexpr int kLastOwnEffect = 20;

}  // namespace

GameLightEvents::GameLightEvents(ITimerService& timers, std::function<ILightingPart*()> selectedLights,
                                 std::function<void()> changed, std::function<void()> leaveSynchronised)
    : timers_(timers), selectedLights_(std::move(selectedLights)), changed_(std::move(changed)),
      leaveSynchronised_(std::move(leaveSynchronised)) {}

GameLightEvents::~GameLightEvents() {
    // The restore lambda captures this, so the destructor kills every timer keyed by this before
    // the object goes.
    timers_.KillTimers(this);
}

void GameLightEvents::OnEvent(int action, int effect) {
    if (ILightingPart* lights = selectedLights_ ? selectedLights_() : nullptr) {
        if (leaveSynchronised_) leaveSynchronised_();
        light::LightSettings settings = lights->Light();
        // Only action 0 overwrites returnEffect; for example, effect 7 is saved as 7 and effect 25
        // is saved as 1. Actions 1 and 2 leave the saved effect as an earlier action 0 set it.
        if (action == 0) {
            const bool own = settings.effect >= kFirstEffect && settings.effect <= kLastOwnEffect;
            settings.returnEffect = static_cast<uint8_t>(own ? settings.effect : kFirstEffect);
        }
        // The mask keeps only the low byte, which leaves effects 0..255 unchanged.
        settings.effect = static_cast<uint8_t>(effect & 0xFF);
        if (!lights->ChangeLight(settings).Ok()) DebugLine("game light event: the effect could not be set everywhere");
        if (changed_) changed_();
    }
    // Each event starts the wait again: one restore, five seconds after the last.
    timers_.SetTimer(this, kRestoreTimer, kRestoreMs, [this] { Restore(); });
}

void GameLightEvents::Restore() {
    // Killing the timer first means a direct call leaves no restore still pending.
    timers_.KillTimer(this, kRestoreTimer);
    ILightingPart* lights = selectedLights_ ? selectedLights_() : nullptr;
    // With no device selected nothing changes, and the saved returnEffect stays in the record.
    if (lights == nullptr) return;
    if (leaveSynchronised_) leaveSynchronised_();
    light::LightSettings settings = lights->Light();
    settings.effect = settings.returnEffect;
    if (!lights->ChangeLight(settings).Ok()) DebugLine("game light restore: the effect could not be set everywhere");
    if (changed_) changed_();
}

}  // namespace ivra
