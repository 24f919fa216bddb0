// A device's keys or buttons: their assignments in the profile, written to
// the device when changed, and the device's own key table as read at
// connection. Found through the device's Keys().
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/parts/ChangeResult.h"
#include "models/keys/Assignment.h"
#include "models/keys/KeyRecord.h"

namespace ivra {

// The device's key table as read at connection, and where each page
// position sits in it.
struct KeyTableView {
    bool valid = false;  // read completely in this connection; uploads wait for it
    int keyCount = 0;
    int macroMemoryBytes = 0;
    std::vector<uint8_t> table;
    std::vector<uint8_t> ledMap;
    struct Position {
        int position = 0;
        int key = -1;  // -1: the position has no key on the device
        int led = -1;  // -1: no LED
    };
    std::vector<Position> positions;  // one per page position
};

class IKeysPart {
public:
    virtual ~IKeysPart() = default;
    virtual std::vector<KeyRecord> KeyList() = 0;
    // Stores and saves the assignment and writes the key table.
    virtual ChangeResult SetKeyAssignment(int position, Assignment assignment) = 0;
    virtual ChangeResult RestoreKeyDefault(int position) = 0;
    virtual KeyTableView KeyTable() const = 0;
};

}  // namespace ivra
