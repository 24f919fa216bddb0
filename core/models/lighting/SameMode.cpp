/*
 * Maps between a device's effect indices and the common effects with searches over its column.
 */
#include "models/lighting/SameMode.h"

#include <cstddef>

namespace ivra::light {

// kNoSuchEffect is skipped so that -1 never matches. When two columns share an index, the lowest
// common effect wins.
std::optional<int> CommonEffectFor(const CommonEffectColumn& column, unsigned effectIndex) {
    for (size_t c = 0; c < column.size(); ++c) {
        if (column[c] != kNoSuchEffect && static_cast<unsigned>(column[c]) == effectIndex) return static_cast<int>(c);
    }
    return std::nullopt;
}

std::optional<unsigned> KindEffectFor(const CommonEffectColumn& column, int commonEffect) {
    // Out-of-range and missing effects both give none.
    if (commonEffect < 0 || static_cast<size_t>(commonEffect) >= column.size()) return std::nullopt;
    const int index = column[static_cast<size_t>(commonEffect)];
    if (index == kNoSuchEffect) return std::nullopt;
    return static_cast<unsigned>(index);
}

}  // namespace ivra::light
