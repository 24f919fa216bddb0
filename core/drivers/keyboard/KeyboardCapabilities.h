// What the keyboard protocol offers: 126 key positions on a matrix, macros,
// per-key colour groups, the system settings with their ranges, and for
// each effect of the keyboard's effect list the parameters it takes.
#pragma once

#include <cstddef>

#include "drivers/DeviceCapabilities.h"
#include "models/profile/KeyboardSystemStages.h"

namespace ivra {

// The effects are the built-in ones (0..30) and, up to `effectCount`, the
// further entries of the keyboard's effect list (a model's extra names and
// the recorded effects, which follow the built-in ones); those take no
// parameters.
DeviceCapabilities KeyboardCapabilities(size_t effectCount = 0);

}  // namespace ivra
