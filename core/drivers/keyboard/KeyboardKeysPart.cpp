/*
 * Serves the key page through the KestrelKeyboardDevice it was built with. Each change is first
 * checked against the current key list. The device's write result and whether its last profile
 * save succeeded are then reported as separate fields. KeyTable gathers the device's table, LED
 * map and position maps into one view for display.
 */
#include "drivers/keyboard/KeyboardKeysPart.h"

#include "drivers/keyboard/KestrelKeyboardDevice.h"

namespace ivra {

std::vector<KeyRecord> KeyboardKeysPart::KeyList() {
    return keyboard_.KeyList();
}

ChangeResult KeyboardKeysPart::SetKeyAssignment(int position, Assignment assignment) {
    ChangeResult result;
    // KeyList returns a fresh copy, so the bound is the list's size at this moment; an
    // out-of-range position is refused before anything is stored, written or saved.
    if (position < 0 || static_cast<size_t>(position) >= keyboard_.KeyList().size()) {
        result.accepted = false;
        return result;
    }
    result.written = keyboard_.SetKeyAssignment(position, assignment);
    // Read after the change, so it reports the save that this change made.
    result.saved = keyboard_.LastSaveSucceeded();
    return result;
}

ChangeResult KeyboardKeysPart::RestoreKeyDefault(int position) {
    ChangeResult result;
    if (position < 0 || static_cast<size_t>(position) >= keyboard_.KeyList().size()) {
        result.accepted = false;
        return result;
    }
    result.written = keyboard_.RestoreKeyDefault(position);
    result.saved = keyboard_.LastSaveSucceeded();
    return result;
}

KeyTableView KeyboardKeysPart::KeyTable() const {
    KeyTableView view;
    // The maps are taken once, so the whole position loop below works on one copy even if a
    // reconnect replaces them.
    const KeyPositionMaps maps = keyboard_.Maps();
    view.valid = keyboard_.KeyTableValid();
    view.keyCount = keyboard_.KeyCount();
    view.macroMemoryBytes = keyboard_.MacroMemoryBytes();
    view.table = keyboard_.DeviceKeyTable();
    view.ledMap = keyboard_.LedMap();
    for (size_t p = 0; p < maps.deviceKey.size(); ++p) {
        KeyTableView::Position position;
        position.position = static_cast<int>(p);
        // Positions mapped to kNoDeviceKey keep key or led unset. If the LED map is shorter than
        // the key map, the positions past its end get no LED.
        if (maps.deviceKey[p] != kNoDeviceKey) position.key = static_cast<int>(maps.deviceKey[p]);
        if (p < maps.led.size() && maps.led[p] != kNoDeviceKey) position.led = static_cast<int>(maps.led[p]);
        view.positions.push_back(position);
    }
    return view;
}

}  // namespace ivra
