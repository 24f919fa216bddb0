/*
 * Translates the slot light record between the program's terms and the device's bytes. TakeLight
 * and AsLight move the seven carried fields to and from a light record; ForDevice and TakeReadBack
 * convert bytes 1 and 3 outwards and inwards.
 */
#include "drivers/SlotLightRecord.h"

#include <algorithm>

namespace ivra {

namespace {
// Speed and the device byte mirror around 4: stored speed 1 sends 3, and stored 7 is capped to 4
// and sends 0.
constexpr uint8_t kTopSpeed = 4;
}  // namespace

void SlotLightRecord::TakeLight(const LightInfo& light) {
    namespace info = light::info;
    // Byte 0 and bytes 4 and 9..20 are left as they were.
    stored_[slot_light::kEffect] = light[info::kSelectItem];
    stored_[slot_light::kBrightness] = light[info::kLight];
    stored_[slot_light::kSpeed] = light[info::kSpeed];
    stored_[slot_light::kMultiColor] = light[info::kMultiColor];
    stored_[slot_light::kRed] = light[info::kRed];
    stored_[slot_light::kGreen] = light[info::kGreen];
    stored_[slot_light::kBlue] = light[info::kBlue];
}

LightInfo SlotLightRecord::AsLight(const LightInfo& base) const {
    namespace info = light::info;
    LightInfo light = base;
    light[info::kSelectItem] = stored_[slot_light::kEffect];
    light[info::kLight] = stored_[slot_light::kBrightness];
    light[info::kSpeed] = stored_[slot_light::kSpeed];
    light[info::kMultiColor] = stored_[slot_light::kMultiColor];
    light[info::kRed] = stored_[slot_light::kRed];
    light[info::kGreen] = stored_[slot_light::kGreen];
    light[info::kBlue] = stored_[slot_light::kBlue];
    return light;
}

SlotLightBytes SlotLightRecord::ForDevice(const light::LightNameLists& codes) const {
    SlotLightBytes bytes = stored_;
    const unsigned index = stored_[slot_light::kEffect];
    uint8_t code = 0;
    if (!codes.codes.empty()) {
        // An index past the list's end falls back to the first code; for codes {5,9}, index 4
        // sends 5.
        const int entry = index < codes.codes.size() ? codes.codes[index] : codes.codes.front();
        // Codes outside 0..255 are clamped before the byte cast.
        code = static_cast<uint8_t>(std::clamp(entry, 0, 255));
    }
    bytes[slot_light::kEffect] = code;
    bytes[slot_light::kSpeed] = static_cast<uint8_t>(kTopSpeed - std::min(stored_[slot_light::kSpeed], kTopSpeed));
    return bytes;
}

bool SlotLightRecord::TakeReadBack(uint8_t slot, const uint8_t* reply, size_t length,
                                   const light::LightNameLists& codes) {
    if (reply == nullptr || length < kSlotLightRecordSize) return false;
    // Kept so a code the list does not have leaves the index unchanged.
    const uint8_t previousIndex = stored_[slot_light::kEffect];
    // Only the first 21 of the reply's bytes are copied; the rest are ignored.
    std::copy_n(reply, kSlotLightRecordSize, stored_.begin());
    stored_[slot_light::kSlot] = slot;
    const uint8_t slowness = reply[slot_light::kSpeed];
    // A read byte of 1 stores speed 3; 9 stores 0.
    stored_[slot_light::kSpeed] = slowness > kTopSpeed ? 0 : static_cast<uint8_t>(kTopSpeed - slowness);
    const uint8_t code = reply[slot_light::kEffect];
    // The first matching entry wins: for codes {5,9,9}, code 9 gives index 1.
    const auto found = std::find(codes.codes.begin(), codes.codes.end(), static_cast<int>(code));
    stored_[slot_light::kEffect] =
        found == codes.codes.end() ? previousIndex : static_cast<uint8_t>(found - codes.codes.begin());
    return true;
}

}  // namespace ivra
