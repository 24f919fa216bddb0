// How reading back the settings a device changed on its own ended. Nothing
// changes unless the record was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ivra {

struct ReadBackResult {
    enum class Outcome {
        kStored,            // read, stored into the profile and saved
        kTaken,             // read and shown; the device keeps it, the profile keeps its own (the pad)
        kClosed,            // the command channel is not open: nothing was read
        kSlotUnreadable,    // the active slot could not be read
        kRecordUnreadable,  // the slot's record could not be read
        kNotSaved,          // read and taken over, but the profile file was not written
        kNotSupported,      // the device has no settings to read back
    };
    Outcome outcome = Outcome::kClosed;
    std::string detail;           // why a read failed, as the transport says it
    int slot = 0;                 // the active slot read
    std::vector<uint8_t> record;  // the record read (empty unless read)

    bool Ok() const { return outcome == Outcome::kStored || outcome == Outcome::kTaken; }
    bool Read() const { return Ok() || outcome == Outcome::kNotSaved; }
};

}  // namespace ivra
