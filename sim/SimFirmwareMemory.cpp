/*
 * Sizing and settings-slot helpers for SimFirmwareMemory, computed from the info block and the
 * slot layout.
 */
#include "SimFirmwareMemory.h"

#include <algorithm>

namespace ivra::sim {

size_t SimFirmwareMemory::KeyTableSize() const {
    // Example: 100 keys need 300 bytes, so 512 is used; 200 keys give 600.
    return std::max(kKeyTableMinimumSize, kKeyEntrySize * KeyCount());
}

void SimFirmwareMemory::SetLightGroups(size_t count) {
    // The count is capped at kMaxLightGroups. resize keeps existing groups' bytes and zero-fills
    // added ones.
    lightBlocks.resize(std::min(count, kMaxLightGroups) * kLightBlockSize, 0);
}

std::vector<uint8_t> SimFirmwareMemory::SettingsRecord(size_t slot) const {
    if (slot >= kSettingsSlots) return {};
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(SettingsOffset(slot));
    // Reads settingsRecordSize bytes starting at slot times settingsSlotStride.
    return {begin, begin + static_cast<std::ptrdiff_t>(settingsRecordSize)};
}

bool SimFirmwareMemory::StoreSettingsRecord(size_t slot, const std::vector<uint8_t>& record) {
    if (slot >= kSettingsSlots || record.size() > settingsRecordSize) return false;
    const size_t offset = SettingsOffset(slot);
    // Starting at 1 leaves the slot's byte 0 untouched. A record of 0 or 1 bytes writes nothing
    // but still returns true.
    for (size_t i = 1; i < record.size(); ++i) data[offset + i] = record[i];
    return true;
}

}  // namespace ivra::sim
