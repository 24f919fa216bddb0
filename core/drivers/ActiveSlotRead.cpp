/*
 * Reads the active slot's number and then its record through the transport; either failure returns
 * at once with the outcome and the transport's result described, leaving the record untouched.
 */
#include "drivers/ActiveSlotRead.h"

#include <string>

#include "base/DebugOutput.h"

namespace ivra {

bool ReadActiveSlotRecord(DeviceTransport& transport, std::span<uint8_t> record, size_t slotStride, const char* who,
                          ReadBackResult& result) {
    using Outcome = ReadBackResult::Outcome;
    uint8_t slot = 0;
    const int slotRead = transport.ReadData(&slot, 1, 0);
    if (slotRead != result::kSuccess) {
        DebugLine(std::string(who) + " read-back: the active slot could not be read; nothing changed");
        result.outcome = Outcome::kSlotUnreadable;
        result.detail = DescribeResult(slotRead);
        return false;
    }
    // Offset is stride times slot: a stride of 64 and slot 2 read from offset 128.
    const int recordRead = transport.ReadData(record.data(), record.size(), static_cast<uint32_t>(slotStride * slot));
    if (recordRead != result::kSuccess) {
        DebugLine(std::string(who) + " read-back: the settings record could not be read; nothing changed");
        result.outcome = Outcome::kRecordUnreadable;
        result.detail = DescribeResult(recordRead);
        return false;
    }
    // Byte 0 of the record is overwritten with the slot number; an empty span is skipped. The
    // outcome is left for the caller to set.
    if (!record.empty()) record[0] = slot;
    result.slot = slot;
    return true;
}

}  // namespace ivra
