// Same mode: every connected device takes the selected device's effect and
// all of them run it in step. The selected device's effect is mapped to a
// common effect (breathing, steady, blink, colour cycle, off) through its
// capabilities; the common effect and the selected device's brightness,
// speed, direction, multicolour flag and colour become the synchronised
// state; then every open device, keyboards first, then mice, mouse pads and
// headsets, takes that record with its own index for the common effect:
// stored, saved, written to the device, and marked as painted by the light
// synchronisation thread. That one thread paints every marked device's
// colour buffer with the one colour of each step, so all of them breathe,
// blink or cycle together.
//
// The keyboard cannot blink or cycle colours among the common effects: with
// those the synchronised state changes (devices already in step follow it)
// and no device's record changes.
//
// Same mode is allowed only while more than one device is shown; when that
// ends every device leaves it. Turning it off has every device leave too:
// each then shows its light record as saved (the one same mode gave it). A
// device that connects while same mode is on joins it; one that goes away
// simply stops being painted.
//
// Threads: the operations run on the owner thread; the synchronisation
// thread only reads the devices' flags and paints their colour buffers.
// Stop the thread (or destroy this) before the devices go.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/WorkerThread.h"
#include "models/lighting/LightSettings.h"
#include "models/lighting/SynchronisedLightEngine.h"

namespace ivra {

class DeviceService;
class KestrelUSBDevice;

// A device same mode reached, and how its light change went.
struct SameModeMember {
    KestrelUSBDevice* device = nullptr;
    unsigned effect = 0;   // its index for the common effect
    bool written = false;  // stored, saved and written to the device
};

struct SameModeOutcome {
    enum class Status {
        kInStep,          // the devices in `members` run the common effect together
        kStateOnly,       // blink or colour cycle: the state changed, no device's record did
        kNoCommonEffect,  // the selected device's effect has no common effect: nothing changed
        kNotAllowed,      // fewer than two devices are shown
        kNoLights,        // the selected device has no lights, or is away
    };
    Status status = Status::kNoLights;
    int commonEffect = -1;
    std::vector<SameModeMember> members;
};

class SynchronisedLighting {
public:
    explicit SynchronisedLighting(DeviceService& devices, IClock& clock = DefaultSystemClock());
    ~SynchronisedLighting();
    SynchronisedLighting(const SynchronisedLighting&) = delete;
    SynchronisedLighting& operator=(const SynchronisedLighting&) = delete;

    // The light synchronisation thread: it rests while no device is painted
    // by it and wakes when one is.
    bool StartThread();
    void StopThread();
    bool ThreadRunning() const { return thread_.Running(); }

    // Same mode from `source` (the selected device).
    SameModeOutcome Start(KestrelUSBDevice& source);
    // Every device leaves same mode; the devices that were in it.
    std::vector<KestrelUSBDevice*> Stop();
    // Whether same mode is on (started, and not stopped or withdrawn).
    bool On() const { return on_.load(); }

    // Whether more than one device is shown (the window's selector strip
    // tells; the command line counts the devices present). Withdrawn, every
    // device leaves same mode.
    void SetAllowed(bool allowed);
    bool Allowed() const { return allowed_.load(); }

    // A device that connected while same mode is on takes the synchronised
    // effect; none when same mode is off or the device cannot show it.
    std::optional<SameModeMember> Join(KestrelUSBDevice& device);

    // The devices painted by the synchronisation thread now.
    std::vector<KestrelUSBDevice*> Members() const;
    light::SynchronisedLightState State() const { return engine_.State(); }

    // One pass of the thread's loop on the calling thread (tests with a
    // manual clock): paints when a step is due; the next step's time, none
    // while no device is painted.
    std::optional<uint64_t> PassNow();

private:
    // The open devices with lights, keyboards first, then mice, mouse pads
    // and headsets.
    std::vector<KestrelUSBDevice*> OpenDevicesInKindOrder() const;
    static std::optional<SameModeMember> TakePart(KestrelUSBDevice& device, const light::LightSettings& record,
                                                  int common);
    bool ThreadPass();

    DeviceService& devices_;
    IClock& clock_;
    light::SynchronisedLightEngine engine_;
    // The record same mode gives every device (its effect byte aside).
    light::LightSettings record_;
    std::atomic<bool> on_{false};
    std::atomic<bool> allowed_{true};
    WorkerThread thread_;
};

}  // namespace ivra
