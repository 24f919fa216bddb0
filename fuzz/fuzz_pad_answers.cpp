// The mouse pad's answers: a light settings read-back of any length taken
// into the stored record (with a code list made from the input too), the
// record written back, and a power record decoded. Whatever the pad says,
// the stored speed stays 0..4, the effect index is one the code list names
// or the one stored before, and the bytes written carry a speed of 0..4.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/SlotLightRecord.h"
#include "drivers/parts/PowerPart.h"
#include "models/lighting/LightNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Byte 0: how many codes the list has; then the codes, then the reply.
    const size_t codeCount = data[0] % 16;
    if (size < 1 + codeCount) return 0;
    ivra::light::LightNameLists names;
    for (size_t i = 0; i < codeCount; ++i) names.codes.push_back(data[1 + i]);
    const uint8_t* reply = data + 1 + codeCount;
    const size_t replyLength = size - 1 - codeCount;

    ivra::SlotLightRecord record;
    const uint8_t before = record.Stored()[ivra::slot_light::kEffect];
    const bool taken = record.TakeReadBack(0, reply, replyLength, names);
    if (taken != (replyLength >= ivra::kSlotLightRecordSize)) __builtin_trap();
    const ivra::SlotLightBytes& stored = record.Stored();
    if (stored[ivra::slot_light::kSpeed] > 4) __builtin_trap();
    const uint8_t index = stored[ivra::slot_light::kEffect];
    if (taken && index != before && index >= names.codes.size()) __builtin_trap();
    const ivra::SlotLightBytes written = record.ForDevice(names);
    if (written[ivra::slot_light::kSpeed] > 4) __builtin_trap();

    if (replyLength >= 6) {
        std::array<uint8_t, 6> power{};
        for (size_t i = 0; i < power.size(); ++i) power[i] = reply[i];
        const ivra::PowerStatus status = ivra::DecodePowerRecord(power, false);
        if (status.batteryPercent != std::min<int>(power[0], 100)) __builtin_trap();
        if (status.record[3] != 0) __builtin_trap();
    }
    return 0;
}
