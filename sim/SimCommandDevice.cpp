/*
 * Passes the host's command frames on the command interface to the device's firmware and sends
 * back its answers on that same interface. It also turns actions made on the device into changes
 * of firmware memory, followed by consumer events on that interface.
 */
#include "SimCommandDevice.h"

#include "SimReportDescriptors.h"

namespace ivra::sim {

SimCommandDevice::SimCommandDevice(HidAttributes attributes, std::vector<SimInterface> interfaces,
                                   uint16_t commandInterface)
    : SimDevice(attributes, std::move(interfaces)), commandInterface_(commandInterface) {}

bool SimCommandDevice::EmitEvent(uint16_t code) {
    // Code 0x1002 goes out as {kConsumerEventReportId, 0x02, 0x10}; the release is sent only if
    // the press went through.
    const uint8_t press[] = {kConsumerEventReportId, static_cast<uint8_t>(code & 0xFF),
                             static_cast<uint8_t>(code >> 8)};
    const uint8_t release[] = {kConsumerEventReportId, 0x00, 0x00};
    return Emit(commandInterface_, press, sizeof press) && Emit(commandInterface_, release, sizeof release);
}

bool SimCommandDevice::ChangeSettingsOnDevice(const std::vector<uint8_t>& record) {
    bool stored = false;
    firmware_.ModifyMemory(
        [&](SimFirmwareMemory& memory) { stored = memory.StoreSettingsRecord(memory.ActiveSlot(), record); });
    return stored && EmitEvent(kReadBackRequestEvent);
}

bool SimCommandDevice::SwitchSlot(uint8_t slot) {
    if (slot >= SimFirmwareMemory::kSettingsSlots) return false;
    firmware_.ModifyMemory([slot](SimFirmwareMemory& memory) { memory.data[0] = slot; });
    // Slot 2 gives event 0x1002.
    return EmitEvent(static_cast<uint16_t>(kSlotEventBase + slot));
}

void SimCommandDevice::SetPower(uint8_t percent, uint8_t chargeState, std::optional<uint8_t> phone) {
    firmware_.ModifyMemory([&](SimFirmwareMemory& memory) {
        memory.power[0] = percent;
        memory.power[1] = chargeState;
        if (phone) memory.power[5] = *phone;
    });
}

void SimCommandDevice::OnOutputReport(uint16_t interfaceNumber, const uint8_t* data, size_t length) {
    // Frames on other interfaces, empty reports and other report ids are only counted.
    if (interfaceNumber != commandInterface_ || length == 0 || data[0] != kVendorCommandReportId) {
        ++otherOutputReports_;
        return;
    }
    // The firmware's lock is released before the answers go out, so a reader
    // woken by them can write again at once.
    const SimFirmwareReply reply = firmware_.Receive(data, length);
    for (const Frame& answer : reply.answers) {
        Emit(commandInterface_, answer.data(), answer.size());
    }
    // The unplug is requested after the answers have been emitted, so they reach the host first.
    if (reply.unplug) UnplugSelf();
}

}  // namespace ivra::sim
