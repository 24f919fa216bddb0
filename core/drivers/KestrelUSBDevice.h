// The device object every supported device has, whether present or not,
// and the contract through which discovery, the scheduler's timers, the
// panels, the command line and the event listeners drive a device without
// knowing its kind: seven operations (attach the page, sync on connect,
// apply the profile, read back, light control, push and paint a frame), the
// device's capabilities (what it has) and its parts (what a front end
// changes: lighting, keys, macros, settings, power, audio).
//
// What the kinds share is composed, not inherited: the catalogue's
// description, the command transport, the event channels and their
// listeners, the light state with the shared effect steps, the key levels,
// the profile binding and the power record. The kinds (keyboard, mouse,
// mouse pad, headset) derive from it, publish their capabilities and parts
// in their constructors and replace the operations they implement.
//
// Threads: the owner thread calls everything except what the listeners do
// (OnEventCode and what it calls); the light state and the profile binding
// guard themselves, the small shared values are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/DebugLines.h"
#include "discovery/DeviceSlot.h"
#include "drivers/ApplyResult.h"
#include "drivers/ApplySteps.h"
#include "drivers/DeviceCapabilities.h"
#include "drivers/DeviceDescription.h"
#include "drivers/DriverContext.h"
#include "drivers/ReadBackResult.h"
#include "drivers/parts/AudioPart.h"
#include "drivers/parts/DpiPart.h"
#include "drivers/parts/KeysPart.h"
#include "drivers/parts/LightingPart.h"
#include "drivers/parts/MacrosPart.h"
#include "drivers/parts/PowerPart.h"
#include "drivers/parts/RecoilPart.h"
#include "drivers/parts/SettingsPart.h"
#include "drivers/DeviceView.h"
#include "drivers/EventChannels.h"
#include "drivers/KeyLevels.h"
#include "drivers/LightState.h"
#include "drivers/PowerObserver.h"
#include "drivers/ProfileBinding.h"
#include "transport/DeviceTransport.h"

namespace ivra {

class IDeviceEventObserver;
class ITimerService;
class IDriverHost;

constexpr int kNoSelectedKey = -1;

// Event codes the base listener acts on.
constexpr uint16_t kEventReadBackRequest = 0x0401;

class KestrelUSBDevice {
public:
    explicit KestrelUSBDevice(const DriverContext& context);
    // Stops the listeners; the transports close their channels. A kind's
    // own threads are stopped by the kind before this runs.
    virtual ~KestrelUSBDevice();
    KestrelUSBDevice(const KestrelUSBDevice&) = delete;
    KestrelUSBDevice& operator=(const KestrelUSBDevice&) = delete;

    // ---- The driver contract -------------------------------------------------
    // Takes the page set by SetView and the description's page file: without
    // a page file the device has no keys and no LEDs; otherwise every light
    // position of the page (below the LED count) is shown lit white at full
    // level.
    virtual void AttachPage();
    // Connect: read what the device says about itself, take the profile and
    // start the lights.
    virtual void SyncOnConnect() {}
    // Applies the selected profile (or part of it) in the steps' order; one
    // result per part written.
    virtual ApplyResult Apply(const ApplyRequest& request);
    // Reads back the settings the device changed on its own.
    virtual ReadBackResult ReadBackSettings();
    // The program takes or leaves the device's lights.
    virtual void SetLightControl(bool on) { lightControlEnabled_ = on; }
    // A frame is pushed to the device and the page, or painted on the page
    // only (the selector entry's frame timer calls it when a new frame
    // exists and the page is seen; kinds that stream from their light thread
    // paint only, the base pushes).
    virtual void PushLightFrame();
    virtual void PaintLightFrame() { PushLightFrame(); }

    // ---- Shared operations -----------------------------------------------------
    // The class name the page's root tag uses for this kind.
    const char* ClassName() const { return className_; }
    // Brings the function forward on the page.
    void ShowFunction(DeviceFunction function);
    // Shows the profile's keys and the device state on the page again.
    void RefreshPage();
    // The page came on screen again (owner thread, from the selector entry).
    void PageShown() { OnPageShown(); }
    // Receiver path: whether the device behind the receiver is linked (true
    // when the command channel is not on a receiver).
    bool QueryLink();
    // Reads the power record while the command channel is open, marks it
    // with the receiver flag, shows it on the page's power panel and tells
    // the power observer.
    void RefreshPowerStatus();
    // Who hears each power record read (null: nobody); set by the owner
    // before the device connects.
    void SetPowerObserver(IPowerObserver* observer) { powerObserver_ = observer; }

    // ---- What the device has -------------------------------------------------
    // Its capabilities (owner thread): the kind's protocol, narrowed by the
    // catalogue row's limits, completed at connect.
    const DeviceCapabilities& Capabilities() const { return capabilities_; }
    // The catalogue row's limits; the capabilities are narrowed again.
    void SetCapabilityLimits(const CapabilityLimits& limits);
    // Its parts; null where the device has no such part.
    ILightingPart* Lighting() const { return parts_.lighting; }
    IKeysPart* Keys() const { return parts_.keys; }
    IMacrosPart* Macros() const { return parts_.macros; }
    ISettingsPart* Settings() const { return parts_.settings; }
    IPowerPart* Power() const { return parts_.power; }
    IAudioPart* Audio() const { return parts_.audio; }
    IDpiPart* Dpi() const { return parts_.dpi; }
    IRecoilPart* Recoil() const { return parts_.recoil; }

    // Stops the kind's own threads, then the listeners, and closes every
    // channel (DevicePtr's deleter does it before the kind's object goes).
    // The kind's threads stop first because they reach the page and its
    // selector entry, which may go before the device does.
    void Shutdown();

    // ---- Description and identity -------------------------------------------
    const DeviceDescription& Description() const { return description_; }
    // Set once when the page is built; the profile binding takes the kind's
    // folder name from it.
    void SetDescription(DeviceDescription description);
    void SetIdentity(const DeviceSlot& slot);
    void GetIdentity(DeviceSlot& out) const;
    DeviceSlot Identity() const;
    // The kind and role of the slot the device was last identified by.
    uint32_t Kind() const { return kind_.load(); }
    uint32_t Role() const { return role_.load(); }

    // ---- Composed parts -----------------------------------------------------
    // The command channel (cable or receiver): opened, switched and closed
    // by the device model, used by the kind's operations.
    DeviceTransport& CommandTransport() { return commandTransport_; }
    const DeviceTransport& CommandTransport() const { return commandTransport_; }
    LightState& Lights() { return lights_; }
    const LightState& Lights() const { return lights_; }
    KeyLevels& Levels() { return levels_; }
    ProfileBinding& Binding() { return binding_; }
    const ProfileBinding& Binding() const { return binding_; }
    // Resizes the light state to the page's LEDs (see LightState::SetCount).
    void SetLedCount(int count) { lights_.SetCount(count); }
    int LedCount() const { return lights_.Count(); }

    // Whether synchronised lighting paints the device's lights; setting it
    // wakes the kind's own light thread, which rests while it is on.
    bool LightStreaming() const { return commandTransport_.LightStreaming(); }
    void SetLightStreaming(bool on);
    // Synchronised lighting's paint: every LED takes `colour` (a colour
    // buffer entry) and the frame goes out as the kind's frames do.
    void PaintSynchronised(uint32_t colour);

    // Whether the program controls the device's lights; the flag alone, set
    // without telling the device (SetLightControl tells it).
    bool LightControlEnabled() const { return lightControlEnabled_.load(); }
    void SetLightControlFlag(bool on) { lightControlEnabled_ = on; }
    // The profile (0..15) the device last said is active (events 0x10xx /
    // 0x11xx, listener threads).
    int ActiveProfileIndex() const { return activeProfileIndex_.load(); }

    // ---- The page ------------------------------------------------------------
    // The page's view, where the device shows its lights, key information
    // and function; null while the device has no page.
    IDeviceView* View() const { return view_; }
    void SetView(IDeviceView* view) { view_ = view; }
    // The selector entry that hosts the device (its timers and read-back).
    IDriverHost* Host() const { return host_; }
    void SetHost(IDriverHost* host) { host_ = host; }
    // The function the page shows (the last ShowFunction).
    DeviceFunction ShownFunction() const { return shownFunction_; }
    // The key position selected on the page, kNoSelectedKey when none.
    int SelectedKey() const { return selectedKey_; }
    void SetSelectedKey(int index) { selectedKey_ = index; }
    // A new light frame exists (any thread): the selector entry repaints the
    // page at its next display frame, or when the page is seen again.
    void NotifyLightFrame();

    // ---- Event channels ----------------------------------------------------
    // Opens event channel A (cable) or B (receiver) on `path` and starts its
    // listener, which hands every code to OnEventCode. Re-pointing an open
    // channel stops its listener first. False when the open fails.
    bool OpenEventChannel(bool receiverChannel, const std::string& path);
    void CloseEventChannel(bool receiverChannel) { events_.Close(receiverChannel); }
    bool EventChannelOpen(bool receiverChannel) const { return events_.IsOpen(receiverChannel); }
    bool ListenerRunning(bool receiverChannel) const { return events_.ListenerRunning(receiverChannel); }

    // Where the listeners report events, and the timers they start; set by
    // the owner before any channel opens.
    void SetEventObserver(IDeviceEventObserver* observer) { eventObserver_ = observer; }
    void SetTimerService(ITimerService* timers) { timers_ = timers; }

    // Acts on one event code read by a listener (listener thread).
    void OnEventCode(uint16_t code, bool receiverChannel);

protected:
    // What a kind fills in once, in its constructor: the page's class name,
    // its listeners' exit line, what it has and its parts.
    void SetClassName(const char* name) { className_ = name; }
    void SetListenerExitLine(const char* line) { listenerExitLine_ = line; }
    void PublishCapabilities(DeviceCapabilities capabilities);
    struct Parts {
        ILightingPart* lighting = nullptr;
        IKeysPart* keys = nullptr;
        IMacrosPart* macros = nullptr;
        ISettingsPart* settings = nullptr;
        IPowerPart* power = nullptr;
        IAudioPart* audio = nullptr;
        IDpiPart* dpi = nullptr;
        IRecoilPart* recoil = nullptr;
    };
    void SetParts(const Parts& parts) { parts_ = parts; }
    // The shared power part (battery and charger kinds register it).
    IPowerPart& SharedPower();
    const DriverContext& Context() const { return context_; }

    // Without a page file the page has no keys.
    void ClearPageKeys() { description_.pageKeyCount = 0; }

    // Stops the threads the kind runs itself (effects, light stream,
    // preview); bounded, and harmless when they are not running.
    virtual void StopOwnThreads() {}
    // Hooks of the shared operations: the function now shown, the profile's
    // keys on the page, the page on screen again.
    virtual void OnFunctionShown(DeviceFunction /*function*/) {}
    virtual void ShowProfileKeys() {}
    virtual void OnPageShown() {}
    // Synchronised lighting took or left the device's lights.
    virtual void OnLightStreamingChanged() {}
    // Synchronised lighting painted the colour buffer (any thread).
    virtual void OnSynchronisedFrame() {}
    // Events 0x10xx / 0x11xx: the profile (and, for the mouse, DPI stage)
    // now active on the device.
    virtual void OnActiveProfileEvent(uint16_t code);
    // Codes the kind handles beyond the base ones.
    virtual void OnKindEvent(uint16_t /*code*/, bool /*receiverChannel*/) {}
    void SetActiveProfileIndex(int index) { activeProfileIndex_ = index; }

private:
    class SharedPowerPart;

    DriverContext context_;
    const char* className_ = "KestrelUSBDevice";
    const char* listenerExitLine_ = debug::kCableListenerExit;
    DeviceCapabilities protocolCapabilities_;
    CapabilityLimits limits_;
    DeviceCapabilities capabilities_;
    Parts parts_;
    std::unique_ptr<SharedPowerPart> sharedPower_;
    DeviceTransport commandTransport_;
    EventChannels events_;
    LightState lights_;
    KeyLevels levels_;
    ProfileBinding binding_;
    DeviceDescription description_;
    std::atomic<bool> lightControlEnabled_{true};
    std::atomic<int> activeProfileIndex_{0};

    IDeviceView* view_ = nullptr;
    IDriverHost* host_ = nullptr;
    DeviceFunction shownFunction_ = DeviceFunction::kLighting;
    int32_t selectedKey_ = kNoSelectedKey;
    IDeviceEventObserver* eventObserver_ = nullptr;
    std::atomic<IPowerObserver*> powerObserver_{nullptr};
    ITimerService* timers_ = nullptr;
    mutable std::mutex identityMutex_;
    DeviceSlot identity_;
    std::atomic<uint32_t> kind_{0};
    std::atomic<uint32_t> role_{0};
};

// Owns a device: the deleter stops the device's listeners while the kind's
// object still exists (a listener may be inside the kind's event handling),
// then deletes it. Every owner of a device holds it this way.
struct StopThenDelete {
    void operator()(KestrelUSBDevice* device) const;
};
using DevicePtr = std::unique_ptr<KestrelUSBDevice, StopThenDelete>;

template <typename Kind>
DevicePtr MakeDevice(const DriverContext& context) {
    return DevicePtr(new Kind(context));
}

}  // namespace ivra
