// A connection to one device, made the way the program makes it: discovery
// by the scan thread, the selector entry's timers on an owner loop,
// synchronisation by the device object itself, with the profile that is
// selected in the kind's profile store. The verbs then run the device's
// operations and its parts' on the owner thread, as the window does,
// without knowing the device's kind.
//
// With --kind the device is one of that kind; without it, the first kind
// (in the registry's order) that has the part the verb needs and is
// present. A kind that lacks the part, no such device present, or a device
// the user may not open ends the connection at once, with the reason.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CommandContext.h"
#include "base/UiLoop.h"
#include "services/DeviceDiscoveryObserver.h"
#include "services/DeviceService.h"

namespace ivra::cli {

// The part of a device a verb works on.
enum class NeededPart { kAny, kLighting, kKeys, kMacros, kSettings, kDpi, kRecoil, kPower, kAudio };

// "lights", "keys", "macros", "settings", "DPI stages", "recoil patterns",
// "power status", "sound settings" ("" for kAny).
const char* NeededPartName(NeededPart part);

// The kind names and option rows of the catalogue that the present HID
// collections serve, found without opening any; false with the reason when
// the devices cannot be listed.
bool PresentKinds(CommandContext& context, std::set<std::string>& kinds, std::string& error,
                  std::set<int>* optionRows = nullptr);

class DeviceSession final : public IDeviceDiscoveryObserver {
public:
    // `kindName`: the kind to connect; empty for --kind's (or, without it,
    // the first with the part).
    DeviceSession(CommandContext& context, NeededPart part, std::string kindName = {});
    ~DeviceSession() override;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Builds the device objects and picks the one the verb works on; opens
    // nothing. False with the reason when no kind asked for has the part.
    // A device that is not present is picked all the same (its
    // capabilities bound the verb's arguments); Connect says it is absent.
    bool Prepare(std::string& error);
    // Waits (at most `timeoutMs`) until the device has arrived and been
    // synchronised. False with the reason in `error`. Prepares first when
    // Prepare was not called.
    bool Connect(std::string& error, uint32_t timeoutMs = 5000);
    // Connects every present device with lights (same mode works on all of
    // them), the picked one among them, as Connect does the picked one.
    bool ConnectAllWithLights(std::string& error, uint32_t timeoutMs = 5000);
    // The devices connected and synchronised (after a Connect).
    std::vector<KestrelUSBDevice*> Connected() const { return connected_; }
    DeviceService& Service() { return *service_; }

    // The device picked (after a successful Prepare). Its capabilities hold
    // before it is connected.
    KestrelUSBDevice& Device() { return *device_; }
    // Whether the device picked is present (after Prepare).
    bool Present() const { return absent_.empty(); }
    // The word the messages name the device by: its kind's name.
    const std::string& DeviceName() const { return deviceName_; }
    // Runs `task` on the owner thread and waits for it.
    void OnOwner(const std::function<void()>& task);

    void OnSynchronised(const DeviceScheduler& entry) override;
    void OnAccessDenied(const DeviceSlot& candidate) override;

private:
    // Builds the device objects and picks the device (Prepare, once).
    bool Pick(std::string& error);
    // Loads each device's profile, starts discovery and waits until every
    // one of them is synchronised.
    bool ConnectDevices(const std::vector<KestrelUSBDevice*>& devices, std::string& error, uint32_t timeoutMs);
    bool HasPart(const KestrelUSBDevice& device) const;
    // The kinds whose devices have the part, in the registry's order, as
    // "a, b or c".
    std::string KindsWithPart() const;

    CommandContext& context_;
    NeededPart part_;
    std::string kindName_;
    UiLoop loop_;
    std::unique_ptr<DeviceService> service_;
    std::jthread loopThread_;
    KestrelUSBDevice* device_ = nullptr;
    std::string deviceName_;
    std::string absent_;  // why the picked device cannot be connected (none present)
    bool prepared_ = false;
    std::string prepareError_;  // why Prepare failed
    std::mutex mutex_;
    std::condition_variable synced_;
    std::set<const KestrelUSBDevice*> awaited_;  // not synchronised yet
    std::vector<KestrelUSBDevice*> connected_;
    std::string denied_;  // why the device cannot be opened
};

}  // namespace ivra::cli
