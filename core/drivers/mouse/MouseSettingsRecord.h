// The mouse's settings record: 66 bytes written at the start of settings
// slot 0 (slot s starts at 128 x s of the mouse's memory, whose byte 0 is
// the active slot), 71 bytes read back from the active slot. Built field by
// field from the typed settings; 16-bit values low byte first.
//
//   0       active slot (0)          11      report-rate index
//   1       effect code              12      current DPI stage
//   2       brightness 0..4          14+9s.. DPI stage s (s = 0..4): enabled,
//   3       4 - speed                        separate X/Y, X level, Y level,
//   4       direction                        red, green, blue
//   5       multicolour flag         59      1
//   6..8    red, green, blue         60..63  screen width, height (pixels)
//   9,10,13 0                        64, 65  angle correction: minimum
//                                            square, pixel threshold
#pragma once

#include "drivers/ApplySteps.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "models/lighting/LightNames.h"
#include "models/lighting/LightRecords.h"
#include "models/profile/MouseSettings.h"

namespace ivra {

constexpr size_t kMouseRecordWriteSize = 66;
constexpr size_t kMouseRecordReadSize = 71;
constexpr uint32_t kMouseSlotStride = 128;
using MouseRecord = std::array<uint8_t, kMouseRecordWriteSize>;
using MouseReadBackRecord = std::array<uint8_t, kMouseRecordReadSize>;

namespace mouse_record {
constexpr size_t kSlot = 0;
constexpr size_t kEffectCode = 1;
constexpr size_t kBrightness = 2;
constexpr size_t kSlowness = 3;  // 4 - speed
constexpr size_t kDirection = 4;
constexpr size_t kMultiColor = 5;
constexpr size_t kRed = 6;
constexpr size_t kGreen = 7;
constexpr size_t kBlue = 8;
constexpr size_t kReportRate = 11;
constexpr size_t kCurrentStage = 12;
constexpr size_t kFirstStage = 14;
constexpr size_t kStageSize = 9;
constexpr size_t kFixedOne = 59;
constexpr size_t kScreenWidth = 60;
constexpr size_t kScreenHeight = 62;
constexpr size_t kCorrectionMinSquare = 64;
constexpr size_t kCorrectionPixelThreshold = 65;
}  // namespace mouse_record

// The code byte 1 carries for an effect index: the code list's entry for
// indices 0..8, entry 0 for every other index (and for an index the list
// does not reach); 0 with an empty list.
uint8_t MouseEffectCode(const light::LightNameLists& lists, unsigned effectIndex);

// The record for `settings`. Stages past the fifth are not sent, missing
// stages stay 0; a report rate or current stage the mouse does not have
// (above 4) is sent as 0; a speed above 4 as speed 4; screen sizes are
// clamped to 0..65535.
MouseRecord BuildMouseRecord(const MouseSettings& settings, uint8_t effectCode, ScreenSize screen);

// What a record read back changes: the light record (effect index from the
// code, brightness, speed, multicolour flag and colour; the direction and
// the other bytes stay as in `previous`) and the current DPI stage. The
// report rate and the stages read back are not taken.
struct MouseReadBack {
    LightInfo light{};
    int currentStage = 0;
};
MouseReadBack ParseMouseRecord(const MouseReadBackRecord& record, const LightInfo& previous,
                               const light::LightNameLists& lists);

// The screen size bytes 60..63 of a record hold.
ScreenSize RecordScreenSize(const MouseReadBackRecord& record);

}  // namespace ivra
