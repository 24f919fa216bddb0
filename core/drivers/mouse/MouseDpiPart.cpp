/*
 * Turns DPI requests by stage index into whole stage lists for the mouse. Each setter checks the
 * stage against the shown stages, copies the profile's stages, pads them up to that stage, edits
 * one field and passes the full list to ChangeStages. Dpi reads the same profile settings together
 * with the reported range. SetStageDpi converts a DPI value to a level, then takes the
 * SetStageLevel path.
 */
#include "drivers/mouse/MouseDpiPart.h"

#include <algorithm>

#include "drivers/mouse/KestrelMouseDevice.h"

namespace ivra {
namespace {

// A level while the mouse has not said its highest one.
constexpr int kLargestLevel = 0xFFFF;

// Only accepted is set; every other field keeps its default.
ChangeResult Refused() {
    ChangeResult result;
    result.accepted = false;
    return result;
}

bool ShownStage(int stage) {
    return stage >= 0 && stage < kShownDpiStages;
}

// The list reaching stage `stage`, extended with zeroed stages.
std::vector<DpiStage> Reaching(std::vector<DpiStage> stages, int stage) {
    // With two stages and stage 3 requested, the list grows to four, so indexing stage 3 below
    // stays in bounds; a longer list comes back unchanged.
    if (stages.size() < static_cast<size_t>(stage) + 1) stages.resize(static_cast<size_t>(stage) + 1);
    return stages;
}

}  // namespace

DpiView MouseDpiPart::Dpi() {
    const MouseSettings settings = mouse_.ProfileSettings();
    return {settings.stages, settings.currentStage, mouse_.Range()};
}

ChangeResult MouseDpiPart::SetStageEnabled(int stage, bool enabled) {
    if (!ShownStage(stage)) return Refused();
    std::vector<DpiStage> stages = Reaching(mouse_.ProfileSettings().stages, stage);
    if (!enabled) {
        // The last enabled stage stays on: the mouse needs one to use.
        const size_t shown = std::min<size_t>(stages.size(), kShownDpiStages);
        // Counts enabled shown stages other than this one. With stages 0 and 2 enabled, disabling
        // 2 counts one and goes ahead; with only 2 enabled it counts zero and is refused. Enabling
        // skips the check.
        int others = 0;
        for (size_t s = 0; s < shown; ++s) {
            if (static_cast<int>(s) != stage && stages[s].enabled != 0) ++others;
        }
        if (others == 0) return Refused();
    }
    stages[static_cast<size_t>(stage)].enabled = enabled ? 1 : 0;
    return mouse_.ChangeStages(stages);
}

ChangeResult MouseDpiPart::SetStageLevel(int stage, int level) {
    const DpiRange range = mouse_.Range();
    // Before the range is known, any level up to 65535 passes, so the uint16_t cast below cannot
    // wrap.
    const int highest = range.Known() ? range.maxLevel : kLargestLevel;
    if (!ShownStage(stage) || level < 0 || level > highest) return Refused();
    std::vector<DpiStage> stages = Reaching(mouse_.ProfileSettings().stages, stage);
    // Only the X level changes; levelY keeps its old value.
    stages[static_cast<size_t>(stage)].levelX = static_cast<uint16_t>(level);
    return mouse_.ChangeStages(stages);
}

ChangeResult MouseDpiPart::SetStageDpi(int stage, int dpi) {
    // A DPI value the range gives no level for is refused here; the stage index is checked in
    // SetStageLevel.
    const std::optional<int> level = DpiLevelForValue(dpi, mouse_.Range());
    if (!level) return Refused();
    return SetStageLevel(stage, *level);
}

ChangeResult MouseDpiPart::SelectStage(int stage) {
    if (!ShownStage(stage)) return Refused();
    return mouse_.ChangeCurrentStage(stage);
}

}  // namespace ivra
