/*
 * Runs same mode over the device service's pages. Start maps the source's light record to a common
 * effect and loads it into the engine. For the effects every kind can show, it writes the record
 * with each device's own effect index and flags the device as streaming. Join does the same for a
 * late device, using the stored record_ and the engine's mode, and Stop clears the flags. The
 * worker thread runs ThreadPass, which paints one engine colour into every flagged open device and
 * waits until the engine's next step; on_ and allowed_ are atomics read across threads.
 */
#include "services/SynchronisedLighting.h"

#include <algorithm>

#include "base/DebugLines.h"
#include "drivers/KestrelUSBDevice.h"
#include "models/lighting/SameMode.h"
#include "services/DeviceService.h"
#include "services/KindRegistry.h"

namespace ivra {

namespace {

// Where a device's kind stands in the kinds' order (keyboards first), past
// the end for a kind no row claims.
size_t KindOrderOf(const KestrelUSBDevice& device) {
    // The index is the kind row's position in AllKinds, found by pointer difference; an unknown
    // kind gets kinds.size(), so it sorts after every known one.
    const std::span<const KindTraits> kinds = AllKinds();
    const KindTraits* traits = FindKindByCode(static_cast<uint16_t>(device.Kind()));
    return traits != nullptr ? static_cast<size_t>(traits - kinds.data()) : kinds.size();
}

bool HasOpenLights(const KestrelUSBDevice& device) {
    // A device counts only when it has a lighting part and its command path is not closed.
    return device.Lighting() != nullptr && DeviceService::CommandPathOf(device) != CommandPath::kClosed;
}

}  // namespace

SynchronisedLighting::SynchronisedLighting(DeviceService& devices, IClock& clock)
    : devices_(devices), clock_(clock), thread_(debug::kLightSyncExit, kMainThreadStopBoundMs, 0) {}

SynchronisedLighting::~SynchronisedLighting() {
    StopThread();
}

bool SynchronisedLighting::StartThread() {
    return thread_.Start([this] { return ThreadPass(); });
}

void SynchronisedLighting::StopThread() {
    thread_.Stop();
}

SameModeOutcome SynchronisedLighting::Start(KestrelUSBDevice& source) {
    SameModeOutcome outcome;
    if (!allowed_) {
        outcome.status = SameModeOutcome::Status::kNotAllowed;
        return outcome;
    }
    ILightingPart* lights = source.Lighting();
    // The outcome keeps its default status, kNoLights, here.
    if (lights == nullptr || !HasOpenLights(source)) return outcome;
    const light::LightSettings record = lights->Light();
    const light::CommonEffectColumn& column = source.Capabilities().lights.commonEffects;
    // A device whose effects have no common ones at all (bound through a
    // receiver of another kind) applies the common effect last used.
    const std::optional<int> common = column == light::kNoCommonEffects ? std::optional<int>(engine_.State().mode)
                                                                        : light::CommonEffectFor(column, record.effect);
    if (!common) {
        outcome.status = SameModeOutcome::Status::kNoCommonEffect;
        return outcome;
    }
    outcome.commonEffect = *common;
    // The engine state is set before the blink and colour-cycle check, so even a state-only start
    // changes what devices already in step show.
    engine_.SetState({static_cast<uint8_t>(*common), record.brightness, record.speed, record.direction,
                      record.multiColor, record.colour});
    // The keyboard comes first and cannot show these: the devices already
    // in step follow the new state, and no record changes.
    if (*common == light::common::kBlink || *common == light::common::kColourCycle) {
        outcome.status = SameModeOutcome::Status::kStateOnly;
        // Waking the thread lets members already painted pick up the new state without a record
        // change.
        thread_.Wake();
        return outcome;
    }
    record_ = record;
    on_ = true;
    // The source itself is one of the open devices and goes through TakePart like the rest.
    for (KestrelUSBDevice* device : OpenDevicesInKindOrder()) {
        if (std::optional<SameModeMember> member = TakePart(*device, record_, *common)) {
            outcome.members.push_back(*member);
        }
    }
    outcome.status = SameModeOutcome::Status::kInStep;
    thread_.Wake();
    return outcome;
}

std::vector<KestrelUSBDevice*> SynchronisedLighting::Stop() {
    on_ = false;
    std::vector<KestrelUSBDevice*> left;
    for (const DeviceDiscovery::Page& page : devices_.Pages()) {
        if (!page.device || !page.device->LightStreaming()) continue;
        page.device->SetLightStreaming(false);
        left.push_back(page.device.get());
    }
    return left;
}

void SynchronisedLighting::SetAllowed(bool allowed) {
    allowed_ = allowed;
    // Withdrawal also turns same mode off, since Stop clears on_.
    if (!allowed) Stop();
}

std::optional<SameModeMember> SynchronisedLighting::Join(KestrelUSBDevice& device) {
    if (!on_ || !HasOpenLights(device)) return std::nullopt;
    // The late device gets the record stored at Start and the engine's current mode, so it matches
    // the devices already in step.
    std::optional<SameModeMember> member = TakePart(device, record_, engine_.State().mode);
    if (member) thread_.Wake();
    return member;
}

std::optional<SameModeMember> SynchronisedLighting::TakePart(KestrelUSBDevice& device,
                                                             const light::LightSettings& record, int common) {
    ILightingPart* lights = device.Lighting();
    const std::optional<unsigned> index = light::KindEffectFor(device.Capabilities().lights.commonEffects, common);
    if (lights == nullptr || !index) return std::nullopt;
    light::LightSettings own = record;
    own.effect = static_cast<uint8_t>(*index);
    // A failed write still yields a member, with written set to false.
    const bool written = lights->ChangeLight(own).Ok();
    // After the change, which on its own would take the device out.
    device.SetLightStreaming(true);
    return SameModeMember{&device, *index, written};
}

std::vector<KestrelUSBDevice*> SynchronisedLighting::Members() const {
    std::vector<KestrelUSBDevice*> members;
    for (const DeviceDiscovery::Page& page : devices_.Pages()) {
        if (page.device && page.device->LightStreaming() && HasOpenLights(*page.device)) {
            members.push_back(page.device.get());
        }
    }
    return members;
}

std::vector<KestrelUSBDevice*> SynchronisedLighting::OpenDevicesInKindOrder() const {
    std::vector<KestrelUSBDevice*> open;
    for (const DeviceDiscovery::Page& page : devices_.Pages()) {
        if (page.device && HasOpenLights(*page.device)) open.push_back(page.device.get());
    }
    // stable_sort keeps page order among devices of the same kind.
    std::stable_sort(open.begin(), open.end(), [](const KestrelUSBDevice* a, const KestrelUSBDevice* b) {
        return KindOrderOf(*a) < KindOrderOf(*b);
    });
    return open;
}

std::optional<uint64_t> SynchronisedLighting::PassNow() {
    const std::vector<KestrelUSBDevice*> members = Members();
    if (members.empty()) return std::nullopt;
    // Pass returns a colour only when a step is due, so a pass between steps paints nothing but
    // still reports the next step time.
    if (const std::optional<uint32_t> colour = engine_.Pass(clock_.NowMs())) {
        for (KestrelUSBDevice* device : members) device->PaintSynchronised(*colour);
    }
    return engine_.NextStepMs();
}

bool SynchronisedLighting::ThreadPass() {
    // With no device to paint the thread rests until same mode wakes it.
    thread_.WaitUntil(clock_, PassNow());
    return true;
}

}  // namespace ivra
