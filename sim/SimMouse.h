// The simulated wireless mouse: a boot mouse on interface 0 and, on
// interface 1, the consumer event and vendor command collections (see
// SimReportDescriptors.h). Command frames written to interface 1 are
// answered by a SimCommandFirmware, which starts with the default mouse's
// memory (SimMouseLayout.h): the same command set as the keyboard's, with
// 128-byte settings slots, a recoil memory (command 0x17) and a battery.
//
// What the user does on the mouse itself reaches the host as events: another
// DPI stage chosen with the mouse's buttons (0x1100 + stage x 16 + slot),
// another settings slot (0x1000 + slot), settings changed on the mouse
// (0x0401); and its battery runs down or charges (read with command 0x1A).
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimCommandDevice.h"

namespace ivra::sim {

// Simulator-only ids: no shipped catalogue row names them; the simulator
// brings its own rows (SimulatedKinds.cpp).
constexpr uint16_t kMouseVendorId = 0x3151;
constexpr uint16_t kMouseProductId = 0x4011;
constexpr uint16_t kMouseReceiverProductId = 0x4012;
constexpr uint16_t kMouseVersionNumber = 0x0100;
constexpr uint16_t kMouseBootInterface = 0;
constexpr uint16_t kMouseCommandInterface = 1;
// Collections of interface 1.
constexpr uint16_t kMouseEventCollection = 1;
constexpr uint16_t kMouseCommandCollection = 2;

constexpr uint16_t kDpiStageEventBase = 0x1100;

class SimMouse final : public SimCommandDevice {
public:
    SimMouse();

    const char* Kind() const override { return "mouse"; }

    void LayOutKeys(SimFirmwareMemory& memory, size_t keyCount) const override;
    bool TakesScriptAction(SimScriptAction action) const override;

    // The user chose DPI stage `stage` (0..15) with the mouse's buttons:
    // the active slot's current stage (record byte 12) becomes `stage`, then
    // event 0x1100 + stage x 16 + active slot. False, and nothing changed,
    // for a stage past 15; false after the change when not plugged in.
    bool SelectDpiStage(uint8_t stage);
};

}  // namespace ivra::sim
