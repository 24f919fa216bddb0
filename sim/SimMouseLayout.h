// The simulated mouse's own key order and the memory it leaves the factory
// with.
//
// The mouse has ten buttons. Its key table lists them in an order of its
// own (left, right, middle, back, forward, DPI up, DPI down, DPI cycle, GM,
// M8), each with its factory assignment, so the program has to find each
// button by its assignment as it does on a real mouse. A mouse with another
// key count takes the same order truncated, or extended by keys whose
// assignment matches no button.
//
// Settings live in 128-byte slots of data memory (slot s at 128 x s, byte 0
// of data memory the active slot).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SimFirmwareMemory.h"

namespace ivra::sim {

constexpr size_t kSimMouseKeys = 10;
constexpr uint8_t kSimMouseMacroUnits = 32;  // 4096 bytes of macro memory
constexpr uint8_t kSimMouseDpiStep = 50;
constexpr uint16_t kSimMouseHighestLevel = 520;  // 26000 DPI
constexpr uint16_t kSimMouseLowestDpi = 100;
constexpr size_t kSimMouseSettingsSlotSize = 128;

// Information block bytes the mouse fills besides the key count and macro
// memory.
constexpr size_t kDpiStepByte = 11;
constexpr size_t kHighestLevelByte = 12;  // 16-bit, low byte first
constexpr size_t kLowestDpiByte = 14;     // 16-bit, low byte first

// Bytes of a mouse settings record.
namespace mouse_record {
constexpr size_t kEffectCode = 1;
constexpr size_t kBrightness = 2;
constexpr size_t kSlowness = 3;  // 4 minus the speed
constexpr size_t kDirection = 4;
constexpr size_t kMultiColour = 5;
constexpr size_t kRed = 6;
constexpr size_t kReportRate = 11;
constexpr size_t kCurrentStage = 12;
constexpr size_t kFirstStage = 14;  // 9 bytes per stage: enabled, separate XY, X, Y (16-bit), red, green, blue
constexpr size_t kStageSize = 9;
constexpr size_t kStages = 5;
constexpr size_t kHostFlag = 59;     // 1 from the host
constexpr size_t kScreenWidth = 60;  // then the height, 16-bit each
}  // namespace mouse_record

// Button number (0..9) of each key of a mouse with `keyCount` keys, in the
// mouse's key order; kNoMouseButton for a key that is no button.
constexpr uint8_t kNoMouseButton = 126;
std::vector<uint8_t> SimMouseButtons(size_t keyCount = kSimMouseKeys);

// Factory assignment (type, byte 1, byte 2) of button b (0..9).
std::array<uint8_t, 3> SimMouseButtonAssignment(size_t button);

// Factory assignment of each key: its button's, or for a key without a
// button a plain key (type 0x20) no button has.
std::vector<std::array<uint8_t, 3>> SimMouseKeyEntries(size_t keyCount = kSimMouseKeys);

// The settings record of slot 0 as shipped: effect code 1 in cyan,
// brightness 3, medium speed, report rate index 3, five enabled stages of
// 400, 800, 1600, 3200 and 6400 DPI with stage 1 current, a 1920 x 1080
// screen.
std::vector<uint8_t> SimMouseFactorySettings();

// Sets the key count (information block byte 5) and the key table for
// `keyCount` keys (at most 255); the rest of the table is zeroed.
void LayOutSimMouse(SimFirmwareMemory& memory, size_t keyCount);

// The default mouse's memory: 10 keys laid out as above, 32 units of macro
// memory, DPI step 50, highest level 520, lowest DPI 100, 128-byte settings
// slots with the factory settings in slot 0 (active), a battery at 100 %
// not charging.
SimFirmwareMemory SimMouseFactoryMemory();

}  // namespace ivra::sim
