/*
 * Shared machinery of the USB device object: capabilities narrowed by model limits, identity under
 * its own lock, the page view, light frames built from the colour store and streamed, power
 * readings and event codes. A power reading goes from the command transport through
 * RefreshPowerStatus into the shared power part, the view and the observer. Event codes from the
 * event channels are dispatched to read-back, active-profile or kind handling. Calls such as
 * OnFunctionShown, OnLightStreamingChanged and OnKindEvent follow the shared step.
 */
#include "drivers/KestrelUSBDevice.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/DebugOutput.h"
#include "drivers/DriverHost.h"
#include "transport/DeviceEventObserver.h"

namespace ivra {

// The shared power part: the record read by RefreshPowerStatus.
class KestrelUSBDevice::SharedPowerPart final : public IPowerPart {
public:
    explicit SharedPowerPart(KestrelUSBDevice& device) : device_(device) {}
    PowerStatus Status() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return status_;
    }
    // Reads through the device, which stores any new reading here; when the transport is closed or
    // the read fails, the previous status comes back unchanged.
    PowerStatus Refresh() override {
        device_.RefreshPowerStatus();
        return Status();
    }
    void Store(const PowerStatus& status) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
    }

private:
    KestrelUSBDevice& device_;
    mutable std::mutex mutex_;
    PowerStatus status_;
};

KestrelUSBDevice::KestrelUSBDevice(const DriverContext& context)
    : context_(context), sharedPower_(std::make_unique<SharedPowerPart>(*this)),
      commandTransport_(context.hid, context.clock), events_(context.hid, context.clock), lights_(context.clock) {}

KestrelUSBDevice::~KestrelUSBDevice() {
    Shutdown();
}

// Shuts the device down before deleting it; a null pointer is ignored.
void StopThenDelete::operator()(KestrelUSBDevice* device) const {
    if (device == nullptr) return;
    device->Shutdown();
    delete device;
}

// ---- Capabilities and parts ------------------------------------------------

void KestrelUSBDevice::PublishCapabilities(DeviceCapabilities capabilities) {
    // The unnarrowed description is kept, so that later limits narrow it afresh instead of
    // narrowing an already narrowed copy.
    protocolCapabilities_ = std::move(capabilities);
    capabilities_ = NarrowCapabilities(protocolCapabilities_, limits_);
}

void KestrelUSBDevice::SetCapabilityLimits(const CapabilityLimits& limits) {
    limits_ = limits;
    capabilities_ = NarrowCapabilities(protocolCapabilities_, limits_);
}

IPowerPart& KestrelUSBDevice::SharedPower() {
    return *sharedPower_;
}

void KestrelUSBDevice::Shutdown() {
    StopOwnThreads();
    events_.CloseAll();
    commandTransport_.CloseWhenIdle();
}

// ---- Description and identity -------------------------------------------

void KestrelUSBDevice::SetDescription(DeviceDescription description) {
    description_ = std::move(description);
    binding_.SetKindName(description_.kindName);
}

void KestrelUSBDevice::SetIdentity(const DeviceSlot& slot) {
    // identity_ is replaced under identityMutex_, so Identity and GetIdentity never copy a
    // half-set slot.
    std::lock_guard<std::mutex> lock(identityMutex_);
    identity_ = slot;
    kind_ = slot.kind;
    role_ = slot.role;
}

void KestrelUSBDevice::GetIdentity(DeviceSlot& out) const {
    std::lock_guard<std::mutex> lock(identityMutex_);
    out = identity_;
}

DeviceSlot KestrelUSBDevice::Identity() const {
    std::lock_guard<std::mutex> lock(identityMutex_);
    return identity_;
}

// ---- The page ------------------------------------------------------------

void KestrelUSBDevice::AttachPage() {
    // A device without a page has its keys cleared and its colour store emptied, even when no view
    // is attached.
    if (description_.pageXml.empty()) {
        ClearPageKeys();
        lights_.SetColours({});
        return;
    }
    if (view_ == nullptr) return;
    const size_t lights = static_cast<size_t>(LedCount());
    // Every LED position is shown lit white at full level 255.
    for (size_t position = 0; position < lights; ++position) {
        view_->ShowLight(position, true, light::Rgb{255, 255, 255}, 255);
    }
}

void KestrelUSBDevice::ShowFunction(DeviceFunction function) {
    shownFunction_ = function;
    if (view_ != nullptr) view_->ShowFunction(function, capabilities_.systemSettingsOwnPage);
    OnFunctionShown(function);
}

void KestrelUSBDevice::RefreshPage() {
    ShowProfileKeys();
    if (view_ != nullptr) view_->ShowSettings();
}

void KestrelUSBDevice::NotifyLightFrame() {
    if (host_ != nullptr) host_->OnLightFrameReady();
}

// ---- Lights ------------------------------------------------------------

void KestrelUSBDevice::PushLightFrame() {
    // Nothing is built, shown or sent while light control is off.
    if (!lightControlEnabled_.load()) return;
    const std::vector<uint8_t> frame = lights_.WithColours([this](const std::vector<uint32_t>& colours) {
        std::vector<uint8_t> packed(3 * colours.size(), 0);
        for (size_t i = 0; i < colours.size(); ++i) {
            const uint32_t colour = colours[i];
            // Each stored colour keeps red in the low byte, then green and blue, with a brightness
            // byte on top.
            const uint32_t red = colour & 0xFF;
            const uint32_t green = (colour >> 8) & 0xFF;
            const uint32_t blue = (colour >> 16) & 0xFF;
            const uint32_t brightness = (colour >> 24) & 0xFF;
            // The view gets the raw colour and brightness; positions it does not show are skipped
            // there but are still packed.
            if (view_ != nullptr && view_->IsLightPositionShown(i)) {
                const light::Rgb rgb{static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                     static_cast<uint8_t>(blue)};
                view_->ShowLight(i, true, rgb, static_cast<uint8_t>(brightness));
            }
            // LED 126 has a button but no place in the streamed frame.
            if (i == 126) continue;
            // Scaled by brightness/256: red 255 at brightness 255 sends 254, and at 128 sends 127.
            // LED 126's three bytes stay 0.
            packed[3 * i] = static_cast<uint8_t>(red * brightness / 256);
            packed[3 * i + 1] = static_cast<uint8_t>(green * brightness / 256);
            packed[3 * i + 2] = static_cast<uint8_t>(blue * brightness / 256);
        }
        return packed;
    });
    // In receiver mode the view still updates, but nothing is streamed.
    if (commandTransport_.ReceiverMode()) return;
    if (commandTransport_.StreamLightFrame(frame.data(), frame.size()) != result::kSuccess) {
        // A failed stream holds this call for 200 ms on the transport's clock.
        commandTransport_.clock().SleepMs(200);
    }
}

// ---- Commands --------------------------------------------------------------

ApplyResult KestrelUSBDevice::Apply(const ApplyRequest& /*request*/) {
    // A device without settings of its own has nothing to apply.
    return {};
}

void KestrelUSBDevice::SetLightStreaming(bool on) {
    // An unchanged state returns early, so the hook and the host's notice fire only on a real
    // switch.
    if (commandTransport_.LightStreaming() == on) return;
    commandTransport_.SetLightStreaming(on);
    OnLightStreamingChanged();
    NotifyLightFrame();
}

void KestrelUSBDevice::PaintSynchronised(uint32_t colour) {
    lights_.WithColours(
        [colour](std::vector<uint32_t>& colours) { std::fill(colours.begin(), colours.end(), colour); });
    OnSynchronisedFrame();
    NotifyLightFrame();
}

ReadBackResult KestrelUSBDevice::ReadBackSettings() {
    ReadBackResult result;
    result.outcome = ReadBackResult::Outcome::kNotSupported;
    return result;
}

bool KestrelUSBDevice::QueryLink() {
    // A direct connection always counts as linked; through a receiver, the transport must be open
    // and the receiver must report the link.
    if (!commandTransport_.ReceiverMode()) return true;
    return commandTransport_.IsOpen() && commandTransport_.QueryReceiverLink();
}

void KestrelUSBDevice::RefreshPowerStatus() {
    if (!commandTransport_.IsOpen()) return;
    std::array<uint8_t, 6> record{};
    // A closed transport or a failed read leaves the stored status, the view and the observer
    // untouched.
    if (commandTransport_.ReadPowerStatus(record.data()) != result::kSuccess) return;
    const PowerStatus status = DecodePowerRecord(record, commandTransport_.ReceiverMode());
    // Stored first, so that Refresh returns this reading; it is then shown and reported to the
    // observer.
    sharedPower_->Store(status);
    if (view_ != nullptr) view_->ShowPowerStatus(status);
    if (IPowerObserver* observer = powerObserver_.load()) observer->OnPowerReading(*this, status);
}

// ---- Event channels --------------------------------------------------------

bool KestrelUSBDevice::OpenEventChannel(bool receiverChannel, const std::string& path) {
    return events_.Open(receiverChannel, path, listenerExitLine_,
                        [this](uint16_t code, bool receiver) { OnEventCode(code, receiver); });
}

void KestrelUSBDevice::OnEventCode(uint16_t code, bool receiverChannel) {
    if (code == 0) return;  // the release report that follows every event
    if (code == kEventReadBackRequest) {
        DebugLine(debug::kReadBackRequest);
        if (host_ != nullptr) host_->StartReadBack();
    } else if (code >= 0x0402 && ((code >> 8) == 0x10 || (code >> 8) == 0x11) && commandTransport_.IsOpen()) {
        OnActiveProfileEvent(code);
    } else {
        // Any other code goes to the kind, including one of the profile form that arrives while
        // the transport is closed.
        OnKindEvent(code, receiverChannel);
    }
    // The observer sees every nonzero code after it has been handled.
    if (eventObserver_ != nullptr) eventObserver_->OnDeviceEvent(*this, code, receiverChannel);
}

void KestrelUSBDevice::OnActiveProfileEvent(uint16_t code) {
    activeProfileIndex_ = code & 0x0F;
    RefreshPage();
}

}  // namespace ivra
