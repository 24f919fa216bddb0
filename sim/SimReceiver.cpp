/*
 * Builds a receiver that shows the bus the interfaces of a wireless device and relays traffic
 * between them. Output reports on the command interface go to the receiver's own link firmware for
 * the link query. Any other command goes to the device's firmware, but only while linked, and the
 * answers are emitted back. Reports the device emits reach the bus through the relay callback and
 * PassOn, also only while linked. A shared RelayTarget guarded by a mutex lets the destructor cut
 * the device's callback off from a receiver that is going away.
 */
#include "SimReceiver.h"

#include "SimReportDescriptors.h"

namespace ivra::sim {

namespace {

HidAttributes ReceiverAttributes(SimWirelessDevice& device, uint16_t productId) {
    const HidAttributes behind = device.Device().Attributes();
    // Vendor id and version come from the device behind the receiver; only the product id is the
    // receiver's own.
    return HidAttributes{behind.vendorId, productId, behind.versionNumber};
}

}  // namespace

SimReceiver::SimReceiver(std::shared_ptr<SimWirelessDevice> device, uint16_t productId)
    : SimDevice(ReceiverAttributes(*device, productId), device->Device().Interfaces()), device_(std::move(device)),
      kind_(std::string(device_->Device().Kind()) + "-receiver"), relayTarget_(std::make_shared<RelayTarget>()) {
    relayTarget_->receiver = this;
    // The lambda captures the shared RelayTarget rather than this. A copy of the callback the
    // device still holds after the receiver is destroyed therefore finds a null receiver and
    // returns false.
    device_->Device().SetRelay([target = relayTarget_](uint16_t interfaceNumber, const uint8_t* data, size_t length) {
        std::lock_guard lock(target->mutex);
        return target->receiver != nullptr && target->receiver->PassOn(interfaceNumber, data, length);
    });
}

SimReceiver::~SimReceiver() {
    // The relay is cleared first, then the target is nulled under the lock. A relay call already
    // running either finishes before the pointer is cleared or sees null.
    device_->Device().SetRelay({});
    std::lock_guard lock(relayTarget_->mutex);
    relayTarget_->receiver = nullptr;
}

void SimReceiver::SetLinked(bool linked) {
    linked_ = linked;
    // The atomic flag gates forwarding and PassOn, while the copy in the link firmware's memory is
    // what the link query answers with.
    linkFirmware_.ModifyMemory([linked](SimFirmwareMemory& memory) { memory.receiverLinked = linked; });
}

bool SimReceiver::EmitEvent(uint16_t code) {
    const uint8_t press[] = {kConsumerEventReportId, static_cast<uint8_t>(code & 0xFF),
                             static_cast<uint8_t>(code >> 8)};
    const uint8_t release[] = {kConsumerEventReportId, 0x00, 0x00};
    const uint16_t commandInterface = device_->CommandInterface();
    // The release is sent only if the press got out, and the result is true only when both did.
    return Emit(commandInterface, press, sizeof press) && Emit(commandInterface, release, sizeof release);
}

bool SimReceiver::PassOn(uint16_t interfaceNumber, const uint8_t* data, size_t length) {
    // While unlinked, the device's report is dropped and false goes back to the device's emit.
    return linked_.load() && Emit(interfaceNumber, data, length);
}

void SimReceiver::OnOutputReport(uint16_t interfaceNumber, const uint8_t* data, size_t length) {
    const uint16_t commandInterface = device_->CommandInterface();
    // The command byte sits at index 3, so shorter frames are ignored, as is anything that is not
    // a vendor command on the command interface.
    if (interfaceNumber != commandInterface || length < 4 || data[0] != kVendorCommandReportId) return;
    SimFirmwareReply reply;
    // The link query is answered even while unlinked, so the host can learn that the link is down.
    if (data[3] == command::kQueryReceiverLink) {
        reply = linkFirmware_.Receive(data, length);
    } else if (linked_.load()) {
        // Counts only frames handed to the device's firmware, not the link queries.
        ++forwarded_;
        reply = device_->Firmware().Receive(data, length);
    } else {
        return;  // nobody at the other end
    }
    // A device that resets behind the receiver only drops the link's frames;
    // the receiver itself stays on the bus.
    for (const Frame& answer : reply.answers) {
        Emit(commandInterface, answer.data(), answer.size());
    }
}

}  // namespace ivra::sim
