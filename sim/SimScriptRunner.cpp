/*
 * Plays timed script steps for simulated devices against a HID backend on a worker thread. Add
 * merges each device's steps into one list, stable-sorted by time. Start records the clock and has
 * the worker call Pass repeatedly, and each Pass either waits for the next step's time or applies
 * that step, tells the observer and moves on. Apply resolves a step to what it acts on: the
 * device, its receiver, or the command device behind the receiver. It skips a step the device
 * cannot take. Add and SetStepObserver belong before Start, since Pass reads steps_ and observer_
 * on the worker thread without a lock.
 */
#include "SimScriptRunner.h"

#include <algorithm>

#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimMouse.h"
#include "SimReceiver.h"

namespace ivra::sim {

SimScriptRunner::SimScriptRunner(SimHidBackend& backend, IClock& clock)
    : backend_(backend), clock_(clock), worker_("sim script ended", kDeviceThreadStopBoundMs) {}

SimScriptRunner::~SimScriptRunner() {
    Stop();
}

void SimScriptRunner::SetStepObserver(StepObserver observer) {
    observer_ = std::move(observer);
}

// The whole list is re-sorted stably after each call, so at equal times steps from an earlier Add
// stay ahead of later ones.
void SimScriptRunner::Add(std::shared_ptr<SimDevice> device, std::vector<SimScriptStep> steps) {
    for (const SimScriptStep& step : steps) steps_.push_back(Timed{device, step});
    std::stable_sort(steps_.begin(), steps_.end(),
                     [](const Timed& a, const Timed& b) { return a.step.atMs < b.step.atMs; });
}

bool SimScriptRunner::Start() {
    next_ = 0;
    // An empty list counts as finished at once and starts no thread; Start still returns true.
    finished_ = steps_.empty();
    if (steps_.empty()) return true;
    startMs_ = clock_.NowMs();
    return worker_.Start([this] { return Pass(); });
}

void SimScriptRunner::Stop() {
    worker_.Stop();
}

bool SimScriptRunner::Finished() const {
    return finished_.load();
}

bool SimScriptRunner::Pass() {
    const uint64_t elapsed = clock_.NowMs() - startMs_;
    const Timed& timed = steps_[next_];
    // When the step is not due yet, Pass waits out the remainder and returns WaitMs's result, and
    // the next Pass reads the clock again: with atMs 500 and 320 ms elapsed, it waits 180 ms.
    if (timed.step.atMs > elapsed) {
        return worker_.WaitMs(static_cast<uint32_t>(timed.step.atMs - elapsed));
    }
    Apply(backend_, timed.device, timed.step);
    if (observer_) observer_(*timed.device, timed.step);
    // Returning false after the last step ends the worker's loop; steps_ is never empty here,
    // because Start does not run the worker on an empty list.
    if (++next_ < steps_.size()) return true;
    finished_ = true;
    return false;
}

namespace {

// The device a step of the user's acts on: the device itself, or the one
// behind a receiver (its reports then reach the host through the receiver).
SimCommandDevice* CommandDeviceOf(SimDevice& device) {
    // A command device is acted on directly; behind a receiver, it is the receiver's wireless
    // device.
    if (auto* direct = dynamic_cast<SimCommandDevice*>(&device)) return direct;
    if (auto* receiver = dynamic_cast<SimReceiver*>(&device)) {
        return dynamic_cast<SimCommandDevice*>(&receiver->Wireless().Device());
    }
    return nullptr;
}

}  // namespace

void SimScriptRunner::Apply(SimHidBackend& backend, const std::shared_ptr<SimDevice>& device,
                            const SimScriptStep& step) {
    // Any of these may be null; each case below that needs one skips the step silently when it is
    // missing.
    SimCommandDevice* user = CommandDeviceOf(*device);
    auto* keyboard = dynamic_cast<SimKeyboard*>(user);
    auto* mouse = dynamic_cast<SimMouse*>(user);
    auto* receiver = dynamic_cast<SimReceiver*>(device.get());
    switch (step.action) {
        // Unplug and plug act on the scripted device itself, which is the receiver when there is
        // one, not on the device behind it.
        case SimScriptAction::kUnplug: backend.Unplug(backend.IdOf(*device)); break;
        case SimScriptAction::kPlug: backend.Plug(device); break;
        case SimScriptAction::kEvent:
            // An event on a receiver is emitted by the receiver, not by the device behind it.
            if (receiver != nullptr) {
                receiver->EmitEvent(step.code);
            } else if (user != nullptr) {
                user->EmitEvent(step.code);
            }
            break;
        // What the user does on the device itself.
        case SimScriptAction::kKeyPress:
            if (keyboard != nullptr) keyboard->PressKey(step.key);
            break;
        case SimScriptAction::kKeyRelease:
            if (keyboard != nullptr) keyboard->ReleaseKey(step.key);
            break;
        case SimScriptAction::kDeviceSettings:
            if (user != nullptr) user->ChangeSettingsOnDevice(step.settings);
            break;
        case SimScriptAction::kSlot:
            if (user != nullptr) user->SwitchSlot(step.slot);
            break;
        case SimScriptAction::kDpiStage:
            if (mouse != nullptr) mouse->SelectDpiStage(step.stage);
            break;
        case SimScriptAction::kPower:
            if (user != nullptr) user->SetPower(step.battery, step.charge, step.phone);
            break;
        case SimScriptAction::kLinkDown:
        case SimScriptAction::kLinkUp: {
            const bool up = step.action == SimScriptAction::kLinkUp;
            if (receiver != nullptr) {
                receiver->SetLinked(up);
            } else if (user != nullptr) {
                // A device without a receiver has only its firmware's receiverLinked flag to
                // record the link state in.
                user->Firmware().ModifyMemory([up](SimFirmwareMemory& memory) { memory.receiverLinked = up; });
            }
            break;
        }
    }
}

}  // namespace ivra::sim
