// libFuzzer target: the headset's answers as the program takes them. The
// input is split into an effect code list, a settings read-back of any
// length, a power record and a colour buffer; the read-back goes through
// the stored record and back out, the colours become LED reports.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "drivers/SlotLightRecord.h"
#include "drivers/headset/HeadsetLedReports.h"
#include "drivers/parts/PowerPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // Byte 0: how many effect codes follow; byte 1: the read-back's length.
    const size_t codeCount = std::min<size_t>(data[0] % 32, size - 2);
    const uint8_t* rest = data + 2 + codeCount;
    size_t left = size - 2 - codeCount;
    ivra::light::LightNameLists names;
    for (size_t i = 0; i < codeCount; ++i) names.codes.push_back(data[2 + i]);

    const size_t replyLength = std::min<size_t>(data[1], left);
    std::unique_ptr<uint8_t[]> reply(new uint8_t[replyLength == 0 ? 1 : replyLength]);
    if (replyLength > 0) std::memcpy(reply.get(), rest, replyLength);
    rest += replyLength;
    left -= replyLength;

    ivra::SlotLightRecord record;
    const uint8_t indexBefore = record.Stored()[ivra::slot_light::kEffect];
    const bool taken = record.TakeReadBack(0, reply.get(), replyLength, names);
    if (taken != (replyLength >= ivra::kSlotLightRecordSize)) __builtin_trap();
    const ivra::SlotLightBytes& stored = record.Stored();
    if (stored[ivra::slot_light::kSpeed] > 4 || stored[ivra::slot_light::kSlot] != 0) __builtin_trap();
    if (taken) {
        const uint8_t index = stored[ivra::slot_light::kEffect];
        const bool known = index < names.codes.size() && names.codes[index] == reply[ivra::slot_light::kEffect];
        if (!known && index != indexBefore) __builtin_trap();
        // The bytes the program does not own go back as they came.
        const ivra::SlotLightBytes out = record.ForDevice(names);
        if (out[4] != reply[4] || !std::equal(out.begin() + 9, out.end(), reply.get() + 9)) __builtin_trap();
        if (known && out[ivra::slot_light::kEffect] != reply[ivra::slot_light::kEffect]) __builtin_trap();
    }

    if (left >= 6) {
        std::array<uint8_t, 6> power{};
        std::memcpy(power.data(), rest, power.size());
        (void)ivra::DecodePowerRecord(power, false);
        rest += power.size();
        left -= power.size();
    }

    std::vector<uint32_t> colours(left / 4);
    if (!colours.empty()) std::memcpy(colours.data(), rest, colours.size() * 4);
    const ivra::HeadsetLedFrame frame = ivra::HeadsetLedReports(ivra::HeadsetLedValuesOf(colours));
    for (const ivra::HeadsetLedReport& report : frame) {
        if (report[0] != ivra::kHeadsetLedReportId || report[3] != 0) __builtin_trap();
        for (size_t b = 4; b < 11; ++b) {
            if (report[b] > ivra::kHeadsetLedCap) __builtin_trap();
        }
        for (size_t b = 11; b < report.size(); ++b) {
            if (report[b] != 0) __builtin_trap();
        }
    }
    return 0;
}
