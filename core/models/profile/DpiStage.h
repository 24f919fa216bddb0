// One DPI stage of a mouse as the profile keeps it ("DPIStages" /
// "StageDPIs"): enabled, separate X/Y levels, the X and Y levels and the
// stage's colour. A level times the mouse's DPI step is the DPI value the
// user sees; levels, not DPI values, travel to the mouse.
#pragma once

#include <cstdint>
#include <optional>

#include "models/lighting/LightTables.h"

namespace ivra {

struct DpiStage {
    uint8_t enabled = 0;     // "StageActive"
    uint8_t separateXY = 0;  // "StageXY"; the page never sets it
    uint16_t levelX = 0;     // "StageDPIX"
    uint16_t levelY = 0;     // "StageDPIY"; the page never changes it
    light::Rgb colour;       // "StageColorR/G/B"

    bool operator==(const DpiStage&) const = default;
};

// The stages the page shows and the settings record carries.
constexpr int kShownDpiStages = 5;

// What the mouse said about its DPI range in its information block.
struct DpiRange {
    int step = 0;      // DPI value of one level (byte 11); 0 before the block was read
    int maxLevel = 0;  // highest level (bytes 12-13)
    int minDpi = 0;    // lowest DPI value (bytes 14-15)

    bool Known() const { return step > 0; }
    int MaxDpi() const { return step * maxLevel; }
};

// The level a typed DPI value stores: raised to the lowest DPI, divided by
// the step (130 with step 50 and lowest 100 gives level 2) and lowered to
// the highest level (65535 while that is unknown), as the edit's range
// bounds what can be typed. Nothing while the step is unknown (0): a step of
// 0 never divides. Negative values count as 0 before they are raised.
std::optional<int> DpiLevelForValue(int value, const DpiRange& range);

}  // namespace ivra
