/*
 * Builds the simulated mouse's key table and factory memory. SimMouseButtons maps each key
 * position to a button number through the mouse's own key order, and SimMouseKeyEntries turns
 * those numbers into 3-byte assignments. LayOutSimMouse writes the assignments into the key table.
 * SimMouseFactoryMemory combines that layout with the information block values, the 128-byte slot
 * geometry and the factory settings record in slot 0.
 */
#include "SimMouseLayout.h"

#include <algorithm>

namespace ivra::sim {

namespace {

// Indexed by button number, not by key position, so a row's place must match the button number
// that kKeyOrder uses for it.
constexpr std::array<std::array<uint8_t, 3>, kSimMouseKeys> kButtonAssignments = {{
    {0x10, 0x01, 0x00},  // left
    {0x10, 0x02, 0x00},  // right
    {0x10, 0x04, 0x00},  // middle
    {0x10, 0x10, 0x00},  // forward
    {0x10, 0x08, 0x00},  // back
    {0x13, 0x01, 0x00},  // DPI up
    {0x13, 0x02, 0x00},  // DPI down
    {0x13, 0x03, 0x00},  // DPI cycle
    {0xA0, 0x1B, 0x00},  // GM
    {0x16, 0x90, 0x01},  // M8
}};

// The mouse's key order: back before forward.
constexpr std::array<uint8_t, kSimMouseKeys> kKeyOrder = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9};

// Keys past the tenth get type 0x20 assignments with usages counting up from here. Each extra key
// is then distinct from the others and from every button, since no button uses type 0x20.
constexpr uint8_t kFirstUnmatchedUsage = 0x04;

// Stores the value low byte first: 1920 (0x0780) becomes 0x80, then 0x07.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::vector<uint8_t> SimMouseButtons(size_t keyCount) {
    // With 12 keys the result is the ten button numbers in key order followed by two
    // kNoMouseButton entries; with 4 keys it is 0, 1, 2, 4.
    keyCount = std::min(keyCount, SimFirmwareMemory::kMaxKeys);
    std::vector<uint8_t> buttons(kKeyOrder.begin(), kKeyOrder.begin() + std::min(keyCount, kKeyOrder.size()));
    buttons.resize(keyCount, kNoMouseButton);
    return buttons;
}

std::array<uint8_t, 3> SimMouseButtonAssignment(size_t button) {
    // at() throws std::out_of_range for a button past 9. SimMouseKeyEntries indexes unchecked, but
    // it only ever sees numbers taken from kKeyOrder.
    return kButtonAssignments.at(button);
}

std::vector<std::array<uint8_t, 3>> SimMouseKeyEntries(size_t keyCount) {
    std::vector<std::array<uint8_t, 3>> entries;
    uint8_t nextUsage = kFirstUnmatchedUsage;
    for (uint8_t button : SimMouseButtons(keyCount)) {
        if (button == kNoMouseButton) {
            // With 12 keys, the two extra keys get {0x20, 0x00, 0x04} and {0x20, 0x00, 0x05}.
            entries.push_back({0x20, 0x00, nextUsage++});
        } else {
            entries.push_back(kButtonAssignments[button]);
        }
    }
    return entries;
}

std::vector<uint8_t> SimMouseFactorySettings() {
    namespace r = mouse_record;
    // Bytes not set below stay zero, among them byte 0 and byte 13.
    std::vector<uint8_t> record(kSimMouseSettingsSlotSize, 0);
    record[r::kEffectCode] = 0x01;
    record[r::kBrightness] = 3;
    record[r::kSlowness] = 2;
    record[r::kDirection] = 1;
    record[r::kMultiColour] = 0;
    record[r::kRed] = 0x00;  // red, green, blue
    record[r::kRed + 1] = 0xC0;
    record[r::kRed + 2] = 0xFF;
    record[r::kReportRate] = 3;
    record[r::kCurrentStage] = 1;
    const uint16_t levels[r::kStages] = {8, 16, 32, 64, 128};
    const std::array<uint8_t, 3> colours[r::kStages] = {
        {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0x00, 0xFF}};
    for (size_t s = 0; s < r::kStages; ++s) {
        // Stage s starts at 14 + 9 x s, so the five stages fill bytes 14..58 and end just before
        // the host flag at 59.
        const size_t at = r::kFirstStage + r::kStageSize * s;
        record[at] = 1;      // enabled
        record[at + 1] = 0;  // one level for X and Y
        // Levels are in DPI-step units: level 8 at step 50 is 400 DPI, and level 128 is 6400 DPI.
        Put16(record, at + 2, levels[s]);
        Put16(record, at + 4, levels[s]);
        std::copy(colours[s].begin(), colours[s].end(), record.begin() + static_cast<std::ptrdiff_t>(at + 6));
    }
    record[r::kHostFlag] = 1;
    Put16(record, r::kScreenWidth, 1920);
    Put16(record, r::kScreenWidth + 2, 1080);
    return record;
}

void LayOutSimMouse(SimFirmwareMemory& memory, size_t keyCount) {
    // The count goes into one byte of the information block, so it is clamped before it is stored
    // and before the entries are built.
    keyCount = std::min(keyCount, SimFirmwareMemory::kMaxKeys);
    memory.infoBlock[SimFirmwareMemory::kKeyCountByte] = static_cast<uint8_t>(keyCount);
    // Clearing the whole table first leaves no stale entries when a shorter layout replaces a
    // longer one.
    memory.keyTable.fill(0);
    const std::vector<std::array<uint8_t, 3>> entries = SimMouseKeyEntries(keyCount);
    for (size_t j = 0; j < entries.size(); ++j) {
        // Entry j occupies bytes 3j..3j+2 of the key table.
        std::copy(entries[j].begin(), entries[j].end(), memory.keyTable.begin() + static_cast<std::ptrdiff_t>(3 * j));
    }
}

SimFirmwareMemory SimMouseFactoryMemory() {
    SimFirmwareMemory memory;
    LayOutSimMouse(memory, kSimMouseKeys);
    memory.infoBlock[SimFirmwareMemory::kMacroUnitsByte] = kSimMouseMacroUnits;
    memory.infoBlock[kDpiStepByte] = kSimMouseDpiStep;
    memory.infoBlock[kHighestLevelByte] = static_cast<uint8_t>(kSimMouseHighestLevel & 0xFF);
    memory.infoBlock[kHighestLevelByte + 1] = static_cast<uint8_t>(kSimMouseHighestLevel >> 8);
    memory.infoBlock[kLowestDpiByte] = static_cast<uint8_t>(kSimMouseLowestDpi & 0xFF);
    memory.infoBlock[kLowestDpiByte + 1] = static_cast<uint8_t>(kSimMouseLowestDpi >> 8);
    memory.SetLightGroups(0);
    memory.settingsRecordSize = kSimMouseSettingsSlotSize;
    memory.settingsSlotStride = kSimMouseSettingsSlotSize;
    const std::vector<uint8_t> settings = SimMouseFactorySettings();
    // The start of data memory is slot 0 at a 128-byte stride, and the slot the mouse treats as
    // active.
    std::copy(settings.begin(), settings.end(), memory.data.begin());  // slot 0, active
    // The battery starts at 100 and the remaining power bytes at zero.
    memory.power = {100, 0, 0, 0, 0, 0};
    return memory;
}

}  // namespace ivra::sim
