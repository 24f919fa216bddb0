/*
 * Turns the device's 6-byte power record into a PowerStatus, clamping or mapping each byte it
 * reads.
 */
#include "drivers/parts/PowerPart.h"

namespace ivra {

PowerStatus DecodePowerRecord(const std::array<uint8_t, 6>& record, bool throughReceiver) {
    PowerStatus status;
    status.known = true;
    status.record = record;
    status.record[3] = throughReceiver ? 1 : 0;
    // A battery byte above 100, say 130, reads as 100.
    status.batteryPercent = record[0] > 100 ? 100 : record[0];
    // Values 0, 1 and 2 map onto kDischarging, kCharging and kFull in order; any higher byte gives
    // kUnknown.
    status.charge = record[1] <= 2 ? static_cast<ChargeState>(record[1]) : ChargeState::kUnknown;
    status.throughReceiver = throughReceiver;
    switch (record[5]) {
        case 1: status.phone = PhoneOnPad::kIphone; break;
        case 2: status.phone = PhoneOnPad::kSamsung; break;
        case 3: status.phone = PhoneOnPad::kOther; break;
        default: status.phone = PhoneOnPad::kNone; break;
    }
    return status;
}

}  // namespace ivra
