/*
 * Maps a typed DPI value to the level stored for the mouse.
 */
#include "models/profile/DpiStage.h"

#include <algorithm>

namespace ivra {

std::optional<int> DpiLevelForValue(int value, const DpiRange& range) {
    if (!range.Known()) return std::nullopt;
    const int raised = std::max({value, 0, range.minDpi});
    const int highest = range.maxLevel > 0 ? range.maxLevel : 0xFFFF;
    // Division truncates: 149 with step 50 gives level 2.
    return std::min(raised / range.step, highest);
}

}  // namespace ivra
