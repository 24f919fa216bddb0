// How one change made through a device part ended: whether it reached the
// profile file and whether it reached the device (a change the device does
// not keep, or made while the device is away, counts as written).
#pragma once

namespace ivra {

struct ChangeResult {
    bool accepted = true;  // false: the value was refused (out of range, no such key); nothing changed
    bool saved = true;     // the profile file was written
    bool written = true;   // the device took it

    bool Ok() const { return accepted && saved && written; }
};

}  // namespace ivra
