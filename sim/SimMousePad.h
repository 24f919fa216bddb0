// The simulated mouse pad: on interface 1, the consumer event and vendor
// command collections laid out as on the simulated mouse's cable (see
// SimReportDescriptors.h). Command frames are answered by a
// SimCommandFirmware over the pad's memory:
//
//   - its light settings: byte 0 of data memory the active slot, slot s's
//     21-byte record written at 64 x s and read at 25 x s (the pad reads
//     where the program reads, so the record written at 0 is the one read
//     at 25 x 0 = 0);
//   - its LED frames: command 0x12 streams 45 bytes (15 LEDs x red, green,
//     blue), kept as the last frame received (information block byte 5
//     counts the LEDs, which sizes the stream image);
//   - its power record (command 0x1A): the battery of the phone on its
//     charging surface, the charge state and the phone type (byte 5: 1 an
//     iPhone, 2 a Samsung phone, 3 another phone, anything else none).
//
// A device file's script changes the power record over time ("power" steps
// with "battery", "charge" and "phone"); settings changed on the pad itself
// ("deviceSettings") ask the host to read them back (event 0x0401).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SimCommandDevice.h"

namespace ivra::sim {

// Simulator-only ids: no shipped catalogue row names them; the simulator
// brings its own rows (SimulatedKinds.cpp).
constexpr uint16_t kPadVendorId = 0x3151;
constexpr uint16_t kPadProductId = 0x4021;
constexpr uint16_t kPadVersionNumber = 0x0100;
constexpr uint16_t kPadCommandInterface = 1;
constexpr uint16_t kPadEventCollection = 1;
constexpr uint16_t kPadCommandCollection = 2;

constexpr size_t kSimPadLeds = 15;
constexpr size_t kSimPadFrameSize = 3 * kSimPadLeds;
constexpr size_t kSimPadRecordSize = 21;
constexpr size_t kSimPadWriteStride = 64;
constexpr size_t kSimPadReadStride = 25;

class SimMousePad final : public SimCommandDevice {
public:
    SimMousePad();

    const char* Kind() const override { return "MousePad"; }

    // The pad has no keys: the key count byte counts its LEDs.
    void LayOutKeys(SimFirmwareMemory& memory, size_t keyCount) const override;
    bool TakesScriptAction(SimScriptAction action) const override;

    // The 21-byte record of slot `slot` as the program reads it (at 25 x s).
    std::vector<uint8_t> ReadBackRecord(size_t slot = 0);
    // The LED frame last streamed (45 bytes; zeros before the first).
    std::array<uint8_t, kSimPadFrameSize> LedFrame();
    bool HasLedFrame();
};

// The pad's memory as shipped: 15 LEDs, slot 0 active with the wave (code
// 1) at full brightness and medium speed in red, the phone surface empty
// and the battery byte at 0.
SimFirmwareMemory SimMousePadFactoryMemory();

}  // namespace ivra::sim
