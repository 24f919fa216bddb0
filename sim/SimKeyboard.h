// The simulated wireless keyboard: a boot keyboard on interface 0 and, on
// interface 1, the keyboard, system control, consumer event and vendor
// command collections (see SimReportDescriptors.h). Command frames written to
// interface 1 are answered by a SimCommandFirmware, which starts with the
// default keyboard's memory (SimKeyboardLayout.h).
//
// What the user does on the keyboard itself reaches the host as events on
// the consumer event collection: key presses and releases, light settings
// changed with the keyboard's own keys, another settings slot chosen
// (SimCommandDevice.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimCommandDevice.h"

namespace ivra::sim {

constexpr uint16_t kKeyboardVendorId = 0x320F;
constexpr uint16_t kKeyboardProductId = 0x506A;
constexpr uint16_t kKeyboardVersionNumber = 0x0100;
constexpr uint16_t kKeyboardBootInterface = 0;
constexpr uint16_t kKeyboardCommandInterface = 1;

// Event codes only the keyboard sends on its consumer event collection.
constexpr uint16_t kKeyPressEventBase = 0x0500;
constexpr uint16_t kKeyReleaseEventBase = 0x0600;

class SimKeyboard final : public SimCommandDevice {
public:
    SimKeyboard();

    const char* Kind() const override { return "keyboard"; }

    void LayOutKeys(SimFirmwareMemory& memory, size_t keyCount) const override;
    bool TakesScriptAction(SimScriptAction action) const override;

    // Key `deviceKey` (the keyboard's own key index) pressed: event
    // 0x0500 + index; released: 0x0600 + index.
    bool PressKey(uint8_t deviceKey);
    bool ReleaseKey(uint8_t deviceKey);
};

}  // namespace ivra::sim
