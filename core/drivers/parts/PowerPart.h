// A battery-powered or charging device's power state, decoded from the
// device's 6-byte power record.
#pragma once

#include <array>
#include <cstdint>

namespace ivra {

enum class ChargeState { kDischarging = 0, kCharging = 1, kFull = 2, kUnknown };
enum class PhoneOnPad { kNone, kIphone, kSamsung, kOther };

struct PowerStatus {
    bool known = false;  // a record was read
    int batteryPercent = 0;
    ChargeState charge = ChargeState::kUnknown;
    bool throughReceiver = false;
    PhoneOnPad phone = PhoneOnPad::kNone;
    std::array<uint8_t, 6> record{};  // as read, byte 3 replaced by the receiver flag

    bool operator==(const PowerStatus&) const = default;
};

// The record decoded; byte 3 is replaced by `throughReceiver`.
PowerStatus DecodePowerRecord(const std::array<uint8_t, 6>& record, bool throughReceiver);

class IPowerPart {
public:
    virtual ~IPowerPart() = default;
    // The last status read (known = false before the first).
    virtual PowerStatus Status() const = 0;
    // Reads the record now, while the command channel is open; the status
    // read, or the last one when it could not be read.
    virtual PowerStatus Refresh() = 0;
};

}  // namespace ivra
