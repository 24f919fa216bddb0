/*
 * Builds the simulated mouse pad as a command device that has only the command interface, over
 * memory with 15 LEDs and a 21-byte light record. Its inspection helpers each reach the firmware's
 * memory through ModifyMemory. One reads a settings record at the pad's read stride; the others
 * return the last streamed LED frame and whether one has arrived.
 */
#include "SimMousePad.h"

#include <algorithm>

#include "SimReportDescriptors.h"

namespace ivra::sim {

SimMousePad::SimMousePad()
    : SimCommandDevice(HidAttributes{kPadVendorId, kPadProductId, kPadVersionNumber},
                       {SimInterface{kPadCommandInterface, MouseInterface1Descriptor()}}, kPadCommandInterface) {
    Firmware().SetMemory(SimMousePadFactoryMemory());
}

void SimMousePad::LayOutKeys(SimFirmwareMemory& memory, size_t keyCount) const {
    // The key count byte is a single byte, so the count is clamped to 255. The key table is left
    // untouched because the pad has no keys.
    memory.infoBlock[SimFirmwareMemory::kKeyCountByte] = static_cast<uint8_t>(std::min<size_t>(keyCount, 255));
}

bool SimMousePad::TakesScriptAction(SimScriptAction action) const {
    // Key, DPI stage, slot and link actions are refused; every other action is taken.
    switch (action) {
        case SimScriptAction::kKeyPress:
        case SimScriptAction::kKeyRelease:
        case SimScriptAction::kDpiStage:
        case SimScriptAction::kSlot:
        case SimScriptAction::kLinkDown:
        case SimScriptAction::kLinkUp: return false;
        default: return true;
    }
}

std::vector<uint8_t> SimMousePad::ReadBackRecord(size_t slot) {
    std::vector<uint8_t> record(kSimPadRecordSize, 0);
    Firmware().ModifyMemory([&](SimFirmwareMemory& memory) {
        // Reads use 25 x slot while writes use 64 x slot, so only slot 0 reads back the record
        // written there. Slot 2, for example, reads bytes 50..70.
        const size_t at = kSimPadReadStride * slot;
        // If a slot's record would run past the end of data memory, the result is all zeros
        // instead of an out-of-range read.
        if (at + kSimPadRecordSize <= memory.data.size()) {
            std::copy_n(memory.data.begin() + static_cast<std::ptrdiff_t>(at), kSimPadRecordSize, record.begin());
        }
    });
    return record;
}

std::array<uint8_t, kSimPadFrameSize> SimMousePad::LedFrame() {
    std::array<uint8_t, kSimPadFrameSize> frame{};
    Firmware().ModifyMemory(
        [&](SimFirmwareMemory& memory) { std::copy_n(memory.streamImage.begin(), kSimPadFrameSize, frame.begin()); });
    return frame;
}

bool SimMousePad::HasLedFrame() {
    bool has = false;
    // The flag is read under ModifyMemory, the same way the frame is copied, not by touching the
    // memory directly.
    Firmware().ModifyMemory([&](SimFirmwareMemory& memory) { has = memory.hasStreamFrame; });
    return has;
}

SimFirmwareMemory SimMousePadFactoryMemory() {
    SimFirmwareMemory memory;
    memory.infoBlock[SimFirmwareMemory::kKeyCountByte] = kSimPadLeds;
    memory.SetLightGroups(0);
    memory.settingsRecordSize = kSimPadRecordSize;
    memory.settingsSlotStride = kSimPadWriteStride;
    // Slot 0 active: wave (code 1), brightness 4, 4 - speed 2, red.
    const std::array<uint8_t, kSimPadRecordSize> settings = {0, 1, 4, 2, 0, 0, 0xFF, 0x00, 0x00};
    std::copy(settings.begin(), settings.end(), memory.data.begin());
    // Battery byte 0 and phone type 0, which the header lists as no phone on the surface.
    memory.power = {0, 0, 0, 0, 0, 0};
    return memory;
}

}  // namespace ivra::sim
