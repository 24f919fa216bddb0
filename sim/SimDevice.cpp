/*
 * Holds a simulated device's identity, interfaces, script and plug state under one mutex. Emit
 * sends input reports through the current attachment while plugged and through the relay
 * otherwise. The backend attaches and detaches the device.
 */
#include "SimDevice.h"

#include "SimAttachment.h"

namespace ivra::sim {

SimDevice::SimDevice(HidAttributes attributes, std::vector<SimInterface> interfaces)
    : attributes_(attributes), interfaces_(std::move(interfaces)) {}

SimDevice::~SimDevice() = default;

HidAttributes SimDevice::Attributes() const {
    std::lock_guard lock(mutex_);
    return attributes_;
}

void SimDevice::SetVersionNumber(uint16_t version) {
    std::lock_guard lock(mutex_);
    attributes_.versionNumber = version;
}

void SimDevice::SetProductId(uint16_t productId) {
    std::lock_guard lock(mutex_);
    attributes_.productId = productId;
}

const SimInterface* SimDevice::FindInterface(uint16_t number) const {
    // Interfaces are fixed at construction, so this search takes no lock.
    for (const SimInterface& iface : interfaces_) {
        if (iface.number == number) return &iface;
    }
    return nullptr;
}

bool SimDevice::IsPlugged() const {
    return CurrentAttachment() != nullptr;
}

void SimDevice::SetRelay(Relay relay) {
    std::lock_guard lock(mutex_);
    relay_ = std::move(relay);
}

bool SimDevice::Emit(uint16_t interfaceNumber, const uint8_t* data, size_t length) {
    std::shared_ptr<SimAttachment> attachment;
    Relay relay;
    {
        std::lock_guard lock(mutex_);
        attachment = attachment_;
        // The relay is consulted only while unplugged; an attached device never uses it.
        if (!attachment) relay = relay_;
    }
    // Outside the lock: delivering takes the queues' locks.
    if (attachment) return attachment->Deliver(interfaceNumber, data, length);
    // With no relay set, the report is lost and false is returned.
    return relay && relay(interfaceNumber, data, length);
}

void SimDevice::UnplugSelf() {
    if (const std::shared_ptr<SimAttachment> attachment = CurrentAttachment()) {
        // The unplug is requested from the attachment rather than done here.
        attachment->RequestUnplug();
    }
}

void SimDevice::OnOutputReport(uint16_t, const uint8_t*, size_t) {}

bool SimDevice::Attach(const std::shared_ptr<SimAttachment>& attachment) {
    std::lock_guard lock(mutex_);
    // A device must be detached before it can be attached again.
    if (attachment_) return false;
    attachment_ = attachment;
    return true;
}

void SimDevice::DetachFrom(const SimAttachment* attachment) {
    std::lock_guard lock(mutex_);
    // Only the matching attachment clears it, so a late detach from an earlier attachment leaves a
    // newer one in place.
    if (attachment_.get() == attachment) attachment_.reset();
}

std::shared_ptr<SimAttachment> SimDevice::CurrentAttachment() const {
    std::lock_guard lock(mutex_);
    return attachment_;
}

void SimDevice::SetScript(std::vector<SimScriptStep> steps) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::move(steps);
}

std::vector<SimScriptStep> SimDevice::Script() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return script_;
}

}  // namespace ivra::sim
