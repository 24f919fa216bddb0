/*
 * Finds the one run that an edit replaced, as the longest common start and end of `base` and
 * `edited`. It then picks where that run lies in `current` and splices the edited run in at that
 * place. Finally it records the offsets that `MergedRow` needs to map the editor's rows onto the
 * merged events.
 */
#include "panels/macro/MacroEditMerge.h"

#include <algorithm>

namespace ivra::panels {
namespace {

using Events = std::vector<MacroEvent>;

// True when `length` events of `run` from `from` equal those of `events` from `at`. A stretch that
// would pass the end of `events` gives false instead of being read.
bool SameAt(const Events& events, std::size_t at, const Events& run, std::size_t from, std::size_t length) {
    if (at + length > events.size()) return false;
    return std::equal(run.begin() + static_cast<std::ptrdiff_t>(from),
                      run.begin() + static_cast<std::ptrdiff_t>(from + length),
                      events.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::optional<MacroEditMerge> MergeMacroEdit(const Events& base, const Events& edited, Events& current) {
    // base = start + removed + end, edited = start + added + end.
    std::size_t start = 0;
    while (start < base.size() && start < edited.size() && base[start] == edited[start]) ++start;
    // The end is bounded by what the common start leaves, so the two never overlap. For base [A,B]
    // and edited [A,B,B], start is 2 and end is 0, not 1, and `removed` cannot wrap below zero.
    std::size_t end = 0;
    while (end < base.size() - start && end < edited.size() - start &&
           base[base.size() - 1 - end] == edited[edited.size() - 1 - end]) {
        ++end;
    }
    const std::size_t removed = base.size() - start - end;
    const std::size_t added = edited.size() - start - end;

    std::optional<std::size_t> at;
    if (current == base) {
        at = start;
    } else if (removed == 0 && end == 0) {
        at = current.size();  // rows added at the end go after what is there now
    } else if (SameAt(current, 0, base, 0, start) && SameAt(current, start, base, start, removed)) {
        at = start;
    } else if (current.size() >= end + removed && SameAt(current, current.size() - end, base, base.size() - end, end) &&
               SameAt(current, current.size() - end - removed, base, start, removed)) {
        // The size test above keeps this subtraction from wrapping when `current` is shorter than
        // the end and removed runs together.
        at = current.size() - end - removed;
    }
    // `current` is not touched before this point, so it stays as it was when no place matched.
    if (!at) return std::nullopt;

    MacroEditMerge merge;
    merge.editStart = start;
    merge.mergedStart = *at;
    merge.editLength = added;
    const auto from = current.begin() + static_cast<std::ptrdiff_t>(*at);
    current.erase(from, from + static_cast<std::ptrdiff_t>(removed));
    current.insert(current.begin() + static_cast<std::ptrdiff_t>(*at),
                   edited.begin() + static_cast<std::ptrdiff_t>(start),
                   edited.begin() + static_cast<std::ptrdiff_t>(start + added));
    // Rows after the run keep their distance from the end of the events. When `current` equalled
    // `base`, the merged events equal `edited` and the shift is 0.
    merge.tailShift = static_cast<std::ptrdiff_t>(current.size()) - static_cast<std::ptrdiff_t>(edited.size());
    return merge;
}

std::size_t MergedRow(const MacroEditMerge& merge, std::size_t row) {
    if (row < merge.editStart) return row;
    // For example, with editStart 1, editLength 2 and mergedStart 4, row 2 maps to 4 + (2 - 1) =
    // 5.
    if (row < merge.editStart + merge.editLength) return merge.mergedStart + (row - merge.editStart);
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(row) + merge.tailShift);
}

}  // namespace ivra::panels
