// Where the mouse's ten buttons sit in its own key table. The mouse reports
// n keys in its own order; a button is found by the assignment it has from
// the factory: the first key (from index 0 up) that holds it. A button whose
// factory assignment was replaced on the mouse is not found and is left out
// of key uploads, so its key stays as the mouse has it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/mouse/MouseCapabilities.h"
#include "models/keys/KeyRecord.h"

namespace ivra {

// A button that is not in the key table.
constexpr uint8_t kButtonNotFound = 126;

using MouseButtonMap = std::array<uint8_t, kMouseButtons>;

// `table` holds 3 bytes per key; only its first `keyCount` keys are searched.
MouseButtonMap BuildMouseButtonMap(const std::vector<uint8_t>& table, size_t keyCount);

// The table to upload: `table` with each mapped button's key set to the
// current assignment of its record in `keys` (buttons without a record, or
// not found, keep the table's bytes).
std::vector<uint8_t> MouseKeyTableFor(std::vector<uint8_t> table, const MouseButtonMap& map,
                                      const std::vector<KeyRecord>& keys);

}  // namespace ivra
