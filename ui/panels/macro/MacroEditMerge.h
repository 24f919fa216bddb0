// Applies an edit of the macro editor to the macro's events as they are on
// disk now, so that events another process added or changed meanwhile stay.
//
// The edit is what turned `base` (the events as the editor last read or
// wrote them) into `edited` (the rows now): one run of events replaced by
// another, found as the longest common start and end of the two. That run
// is replaced where it still is in `current`: after the same start, or else
// before the same end. Rows added at the very end are added after whatever
// `current` ends with. When the run is found in neither place the two edits
// overlap and nothing is merged.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "models/keys/MacroEvent.h"

namespace ivra::panels {

struct MacroEditMerge {
    std::size_t editStart = 0;     // where the edited run begins in `edited`
    std::size_t mergedStart = 0;   // where it begins in the merged events
    std::size_t editLength = 0;    // its length
    std::ptrdiff_t tailShift = 0;  // how far the rows after it moved
};

// Changes `current` into the merged events; nothing when the edits overlap
// (`current` is then left as it was).
std::optional<MacroEditMerge> MergeMacroEdit(const std::vector<MacroEvent>& base, const std::vector<MacroEvent>& edited,
                                             std::vector<MacroEvent>& current);

// Where row `row` of `edited` is in the merged events.
std::size_t MergedRow(const MacroEditMerge& merge, std::size_t row);

}  // namespace ivra::panels
