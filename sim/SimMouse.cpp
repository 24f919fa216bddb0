/*
 * Builds the simulated mouse as a command device with a boot interface and a command interface
 * over the factory mouse memory. A DPI stage chosen on the mouse is first written into the active
 * slot's settings record, then reported to the host as an event.
 */
#include "SimMouse.h"

#include "SimMouseLayout.h"
#include "SimReportDescriptors.h"

namespace ivra::sim {

namespace {

constexpr uint8_t kLastEventStage = 15;

}  // namespace

SimMouse::SimMouse()
    : SimCommandDevice(HidAttributes{kMouseVendorId, kMouseProductId, kMouseVersionNumber},
                       {SimInterface{kMouseBootInterface, MouseInterface0Descriptor()},
                        SimInterface{kMouseCommandInterface, MouseInterface1Descriptor()}},
                       kMouseCommandInterface) {
    Firmware().SetMemory(SimMouseFactoryMemory());
}

void SimMouse::LayOutKeys(SimFirmwareMemory& memory, size_t keyCount) const {
    LayOutSimMouse(memory, keyCount);
}

bool SimMouse::TakesScriptAction(SimScriptAction action) const {
    return action != SimScriptAction::kKeyPress && action != SimScriptAction::kKeyRelease;
}

bool SimMouse::SelectDpiStage(uint8_t stage) {
    // Stages 0..15 fit the stage nibble of the event code; stage 16 would carry into the base and
    // give 0x1200.
    if (stage > kLastEventStage) return false;
    uint8_t slot = 0;
    Firmware().ModifyMemory([&](SimFirmwareMemory& memory) {
        // Only the low nibble of the active slot is kept, so it fits the event's low nibble. Stage
        // 3 in slot 2 gives 0x1100 + 0x30 + 2 = 0x1132.
        slot = static_cast<uint8_t>(memory.ActiveSlot() & 0x0F);
        memory.data[memory.SettingsOffset(slot) + mouse_record::kCurrentStage] = stage;
    });
    return EmitEvent(static_cast<uint16_t>(kDpiStageEventBase + (stage << 4) + slot));
}

}  // namespace ivra::sim
