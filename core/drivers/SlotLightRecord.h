// The light settings record the mouse pad and the headset keep in their
// memory: an active slot index at byte 0 and, per slot, 21 bytes written at
// 64 x slot and read back as 26 bytes at 25 x slot (only the first 21
// kept). Both devices use slot 0.
//
//   byte 0  active slot            5        multicolour flag
//   1       effect code            6, 7, 8  red, green, blue
//   2       brightness 0..4        4, 9..20 kept as last read (0 before)
//   3       4 - speed
//
// The program keeps the record in its own terms (byte 1 the effect index,
// byte 3 the speed) and translates both bytes on the way to and from the
// device, so two writes in a row send the same code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "models/lighting/LightNames.h"
#include "models/lighting/LightRecordLayout.h"

namespace ivra {

constexpr size_t kSlotLightRecordSize = 21;
constexpr size_t kSlotLightReadBackSize = 26;
constexpr uint32_t kSlotLightWriteStride = 64;
constexpr uint32_t kSlotLightReadStride = 25;

namespace slot_light {
constexpr size_t kSlot = 0;
constexpr size_t kEffect = 1;  // stored: the effect index; sent: its code
constexpr size_t kBrightness = 2;
constexpr size_t kSpeed = 3;  // stored: the speed; sent: 4 - speed
constexpr size_t kDirection = 4;
constexpr size_t kMultiColor = 5;
constexpr size_t kRed = 6;
constexpr size_t kGreen = 7;
constexpr size_t kBlue = 8;
}  // namespace slot_light

using SlotLightBytes = std::array<uint8_t, kSlotLightRecordSize>;

class SlotLightRecord {
public:
    // The stored record, in the program's terms.
    const SlotLightBytes& Stored() const { return stored_; }

    // Takes the light record's effect index, brightness, speed, multicolour
    // flag and colour (the direction stays as last read).
    void TakeLight(const LightInfo& light);
    // The stored values as a light record over `base` (the fields the
    // record does not carry stay as `base` has them).
    LightInfo AsLight(const LightInfo& base) const;

    // The 21 bytes to write: byte 1 the code list's entry for the stored
    // index (entry 0 for an index the list does not reach; 0 with an empty
    // list), byte 3 four minus the stored speed (a speed above 4 as 4).
    SlotLightBytes ForDevice(const light::LightNameLists& codes) const;
    // Where the record of `slot` is written and read.
    static uint32_t WriteOffset(uint8_t slot) { return kSlotLightWriteStride * slot; }
    static uint32_t ReadOffset(uint8_t slot) { return kSlotLightReadStride * slot; }

    // A 26-byte read-back of slot `slot`: bytes 0..20 become the stored
    // record with byte 0 = slot, byte 3 = 4 - byte 3 (a byte above 4 reads
    // as speed 0), byte 1 the first effect index whose code it is (a code
    // the list does not have keeps the stored index). Shorter replies are
    // refused (false, nothing changed).
    bool TakeReadBack(uint8_t slot, const uint8_t* reply, size_t length, const light::LightNameLists& codes);

private:
    SlotLightBytes stored_{};
};

}  // namespace ivra
