/*
 * Builds the simulated keyboard as a command device with a boot interface and a command interface,
 * and loads the keyboard's factory memory into its firmware. Key presses and releases become
 * consumer event codes sent through EmitEvent.
 */
#include "SimKeyboard.h"

#include "SimKeyboardLayout.h"
#include "SimReportDescriptors.h"

namespace ivra::sim {

SimKeyboard::SimKeyboard()
    : SimCommandDevice(HidAttributes{kKeyboardVendorId, kKeyboardProductId, kKeyboardVersionNumber},
                       {SimInterface{kKeyboardBootInterface, KeyboardInterface0Descriptor()},
                        SimInterface{kKeyboardCommandInterface, KeyboardInterface1Descriptor()}},
                       kKeyboardCommandInterface) {
    Firmware().SetMemory(SimKeyboardFactoryMemory());
}

void SimKeyboard::LayOutKeys(SimFirmwareMemory& memory, size_t keyCount) const {
    LayOutSimKeyboard(memory, keyCount);
}

bool SimKeyboard::TakesScriptAction(SimScriptAction action) const {
    // The keyboard has no DPI stages, so every script action is taken except the DPI stage one.
    return action != SimScriptAction::kDpiStage;
}

bool SimKeyboard::PressKey(uint8_t deviceKey) {
    // Key 5 gives event 0x0505. With deviceKey at most 255, press codes stay at or below 0x05FF,
    // so they never reach the release range at 0x0600.
    return EmitEvent(static_cast<uint16_t>(kKeyPressEventBase + deviceKey));
}

bool SimKeyboard::ReleaseKey(uint8_t deviceKey) {
    return EmitEvent(static_cast<uint16_t>(kKeyReleaseEventBase + deviceKey));
}

}  // namespace ivra::sim
