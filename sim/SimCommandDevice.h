// A simulated device with command firmware: its command interface answers
// 64-byte command frames (report id 4) from a SimCommandFirmware and carries
// the device's events (consumer reports, id 3). The keyboard and the mouse
// are such devices; either can sit behind a SimReceiver.
//
// What the user does on the device itself reaches the host as events:
// settings changed with the device's own buttons (the host is asked to read
// them back), another settings slot chosen.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "SimCommandFirmware.h"
#include "SimDevice.h"
#include "SimScript.h"
#include "SimWirelessDevice.h"

namespace ivra::sim {

// Event codes every command device sends.
constexpr uint16_t kReadBackRequestEvent = 0x0401;
constexpr uint16_t kSlotEventBase = 0x1000;

class SimCommandDevice : public SimDevice, public SimWirelessDevice {
public:
    SimCommandDevice(HidAttributes attributes, std::vector<SimInterface> interfaces, uint16_t commandInterface);

    SimDevice& Device() override { return *this; }
    uint16_t CommandInterface() const override { return commandInterface_; }
    SimCommandFirmware& Firmware() override { return firmware_; }
    SimFaultScript& Faults() { return firmware_.Faults(); }

    // Lays out the key table for `keyCount` keys (information block byte 5)
    // the way this device numbers its keys; a device file's "keyCount".
    virtual void LayOutKeys(SimFirmwareMemory& memory, size_t keyCount) const = 0;
    // Whether a script step of this kind means something on this device.
    virtual bool TakesScriptAction(SimScriptAction action) const = 0;

    // Sends a consumer event (report id 3, code low byte first) on the
    // command interface, then the release report (code 0) a consumer
    // control sends after it. False when the device is neither plugged in
    // nor linked to a plugged receiver.
    bool EmitEvent(uint16_t code);

    // The user changed settings with the device's own buttons: bytes 1.. of
    // `record` (a settings record, at most the device's record size) become
    // the active slot's record, then the device asks the host to read its
    // settings back (event 0x0401). False, and nothing changed, for a longer
    // record or an active slot (data byte 0) past 15; false after the change
    // when the device is not plugged in.
    bool ChangeSettingsOnDevice(const std::vector<uint8_t>& record);
    // The user chose settings slot `slot` (0..15): byte 0 of data memory
    // becomes `slot`, then event 0x1000 + slot. False, and nothing changed,
    // for a slot past 15; false after the change when not plugged in.
    bool SwitchSlot(uint8_t slot);
    // The battery now holds `percent` and charges in `chargeState` (bytes 0
    // and 1 of the power record the host reads with command 0x1A); `phone`,
    // when given, becomes byte 5 (a pad's phone type). No event: the host
    // polls the record.
    void SetPower(uint8_t percent, uint8_t chargeState, std::optional<uint8_t> phone = std::nullopt);

    void OnOutputReport(uint16_t interfaceNumber, const uint8_t* data, size_t length) override;

    // Output reports that were not command frames (e.g. keyboard LEDs).
    uint64_t OtherOutputReports() const { return otherOutputReports_.load(); }

private:
    const uint16_t commandInterface_;
    SimCommandFirmware firmware_;
    std::atomic<uint64_t> otherOutputReports_{0};
};

}  // namespace ivra::sim
