// The first half of every kind's settings read-back: the active slot's
// number (byte 0 of the device's data memory), then that slot's record at
// slot x stride. On success the record's byte 0 is replaced by the slot and
// the result says which slot was read; on failure the result says which
// read failed and why, and the record is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/ReadBackResult.h"
#include "transport/DeviceTransport.h"

namespace ivra {

// `who` names the device in the debug line of a failed read ("mouse").
// True when both reads succeeded (the outcome is then still to be set by the
// caller, who stores the record).
bool ReadActiveSlotRecord(DeviceTransport& transport, std::span<uint8_t> record, size_t slotStride, const char* who,
                          ReadBackResult& result);

}  // namespace ivra
