/*
 * Locates each button in the mouse's key table by its factory assignment triple, then writes the
 * buttons' current assignments over their found keys to build the table to upload.
 */
#include "drivers/mouse/MouseButtonMap.h"

namespace ivra {

MouseButtonMap BuildMouseButtonMap(const std::vector<uint8_t>& table, size_t keyCount) {
    MouseButtonMap map;
    map.fill(kButtonNotFound);
    // A short table limits the search, so keyCount 20 with a 30-byte table searches only 10 keys.
    const size_t keys = std::min(keyCount, table.size() / 3);
    for (size_t b = 0; b < kMouseButtons; ++b) {
        const Assignment factory = kMouseButtonTable[b].factory;
        // Indexes stop below kButtonNotFound, so a found index can never equal the marker.
        for (size_t j = 0; j < keys && j < kButtonNotFound; ++j) {
            if (table[3 * j] == factory.type && table[3 * j + 1] == factory.byte1 &&
                table[3 * j + 2] == factory.byte2) {
                map[b] = static_cast<uint8_t>(j);
                break;
            }
        }
    }
    return map;
}

std::vector<uint8_t> MouseKeyTableFor(std::vector<uint8_t> table, const MouseButtonMap& map,
                                      const std::vector<KeyRecord>& keys) {
    for (size_t b = 0; b < map.size() && b < keys.size(); ++b) {
        const size_t j = map[b];
        if (j == kButtonNotFound || 3 * j + 2 >= table.size()) continue;
        const AssignmentSlot& current = keys[b].current;
        table[3 * j] = current.type;
        table[3 * j + 1] = current.byte1;
        table[3 * j + 2] = current.byte2;
    }
    return table;
}

}  // namespace ivra
