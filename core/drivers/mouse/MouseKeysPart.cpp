/*
 * Forwards key list reads and changes to the mouse, and builds the key table view from the mouse's
 * reported table, its macro memory size and its button map.
 */
#include "drivers/mouse/MouseKeysPart.h"

#include "drivers/mouse/KestrelMouseDevice.h"

namespace ivra {

std::vector<KeyRecord> MouseKeysPart::KeyList() {
    return mouse_.KeyList();
}

ChangeResult MouseKeysPart::SetKeyAssignment(int position, Assignment assignment) {
    return mouse_.SetKeyAssignment(position, assignment);
}

ChangeResult MouseKeysPart::RestoreKeyDefault(int position) {
    return mouse_.RestoreKeyDefault(position);
}

KeyTableView MouseKeysPart::KeyTable() const {
    KeyTableView view;
    view.valid = mouse_.KeyTableValid();
    view.table = mouse_.DeviceKeyTable();
    // Three bytes per key: a 30-byte table gives 10 keys, and a remainder is dropped.
    view.keyCount = static_cast<int>(view.table.size() / 3);
    view.macroMemoryBytes = mouse_.MacroMemoryBytes();
    const MouseButtonMap map = mouse_.ButtonMap();
    for (size_t b = 0; b < map.size(); ++b) {
        KeyTableView::Position position;
        position.position = static_cast<int>(b);
        // An unfound button, or every button while the table is invalid, keeps the default key.
        if (view.valid && map[b] != kButtonNotFound) position.key = map[b];
        view.positions.push_back(position);
    }
    return view;
}

}  // namespace ivra
