// A mouse's DPI stages as the panels and the command line change them: the
// stages of the profile, the current stage and the range the mouse reported.
// Each change is stored, saved and written to the mouse's settings record.
// Found through the device's Dpi().
#pragma once

#include <vector>

#include "drivers/parts/ChangeResult.h"
#include "models/profile/DpiStage.h"

namespace ivra {

struct DpiView {
    std::vector<DpiStage> stages;  // as the profile holds them; the first kShownDpiStages are shown and sent
    int current = 0;               // the current stage (0..4)
    DpiRange range;                // from the information block read at connection
};

class IDpiPart {
public:
    virtual ~IDpiPart() = default;
    virtual DpiView Dpi() = 0;
    // Turns stage `stage` (0..4) on or off; turning off the last enabled
    // stage is refused (accepted = false) and changes nothing.
    virtual ChangeResult SetStageEnabled(int stage, bool enabled) = 0;
    // Stage `stage`'s X level (0..the highest level; while the range is not
    // known, 0..65535). A list shorter than stage + 1 is first extended with
    // zeroed stages.
    virtual ChangeResult SetStageLevel(int stage, int level) = 0;
    // A typed DPI value, by the edit rule (DpiLevelForValue); refused while
    // the DPI step is unknown.
    virtual ChangeResult SetStageDpi(int stage, int dpi) = 0;
    // The stage the mouse uses now (0..4).
    virtual ChangeResult SelectStage(int stage) = 0;
};

}  // namespace ivra
