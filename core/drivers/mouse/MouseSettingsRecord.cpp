/*
 * Converts between the typed mouse settings and the byte layout of the mouse's settings record.
 * BuildMouseRecord fills the write record field by field. ParseMouseRecord lays the read-back
 * light fields and current stage over the previous light record. RecordScreenSize reads the two
 * 16-bit sizes, and MouseEffectCode picks the effect byte from the code list.
 */
#include "drivers/mouse/MouseSettingsRecord.h"

#include <algorithm>

#include "models/lighting/LightRecordLayout.h"

namespace ivra {

namespace {

constexpr unsigned kMouseEffectCount = 9;
constexpr uint16_t kHighestIndex = 4;  // report rates and DPI stages are numbered 0..4

// Low byte first after clamping: 1920 gives 0x80, 0x07; -5 gives 0, 0; 70000 gives 0xFF, 0xFF.
void Put16(MouseRecord& record, size_t at, int value) {
    const int clamped = std::clamp(value, 0, 0xFFFF);
    record[at] = static_cast<uint8_t>(clamped & 0xFF);
    record[at + 1] = static_cast<uint8_t>((clamped >> 8) & 0xFF);
}

int Get16(const MouseReadBackRecord& record, size_t at) {
    // Reverses Put16 without clamping: 0x80, 0x07 reads as 1920.
    return record[at] | (record[at + 1] << 8);
}

uint8_t CodeByte(int code) {
    return static_cast<uint8_t>(std::clamp(code, 0, 0xFF));
}

}  // namespace

uint8_t MouseEffectCode(const light::LightNameLists& lists, unsigned effectIndex) {
    if (lists.codes.empty()) return 0;
    // Index 9, or index 7 with a six-entry list, both give the first code; codes outside 0..255
    // are clamped.
    if (effectIndex >= kMouseEffectCount || effectIndex >= lists.codes.size()) return CodeByte(lists.codes.front());
    return CodeByte(lists.codes[effectIndex]);
}

MouseRecord BuildMouseRecord(const MouseSettings& settings, uint8_t effectCode, ScreenSize screen) {
    namespace at = mouse_record;
    const light::LightSettings& light = settings.light;
    MouseRecord record{};
    record[at::kSlot] = 0;
    record[at::kEffectCode] = effectCode;
    record[at::kBrightness] = light.brightness;
    // Speed is stored inverted: speed 1 gives 3, and speed 7 is capped at 4 and gives 0.
    record[at::kSlowness] = static_cast<uint8_t>(4 - std::min<uint8_t>(light.speed, 4));
    record[at::kDirection] = light.direction;
    record[at::kMultiColor] = light.multiColor;
    record[at::kRed] = light.colour.red;
    record[at::kGreen] = light.colour.green;
    record[at::kBlue] = light.colour.blue;
    const uint16_t rate = settings.pointer.reportRate;
    // Rate index 3 is sent as 3, while 7 is sent as 0.
    record[at::kReportRate] = static_cast<uint8_t>(rate <= kHighestIndex ? rate : 0);
    const int current = settings.currentStage;
    record[at::kCurrentStage] = static_cast<uint8_t>(current >= 0 && current <= kHighestIndex ? current : 0);
    const size_t sent = std::min<size_t>(settings.stages.size(), kShownDpiStages);
    for (size_t s = 0; s < sent; ++s) {
        const DpiStage& stage = settings.stages[s];
        // Stage s starts at 14 + 9s: stage 4 starts at 50 and ends at 58, just before the fixed
        // byte at 59.
        const size_t base = at::kFirstStage + at::kStageSize * s;
        record[base] = stage.enabled;
        record[base + 1] = stage.separateXY;
        Put16(record, base + 2, stage.levelX);
        Put16(record, base + 4, stage.levelY);
        record[base + 6] = stage.colour.red;
        record[base + 7] = stage.colour.green;
        record[base + 8] = stage.colour.blue;
    }
    record[at::kFixedOne] = 1;
    Put16(record, at::kScreenWidth, screen.width);
    Put16(record, at::kScreenHeight, screen.height);
    // With no selected correction, bytes 64 and 65 stay 0 from the value-initialised record.
    if (const AngleCorrection* correction = settings.SelectedCorrection()) {
        record[at::kCorrectionMinSquare] = correction->minSquare;
        record[at::kCorrectionPixelThreshold] = correction->pixelThreshold;
    }
    return record;
}

MouseReadBack ParseMouseRecord(const MouseReadBackRecord& record, const LightInfo& previous,
                               const light::LightNameLists& lists) {
    namespace at = mouse_record;
    namespace info = light::info;
    MouseReadBack out;
    out.light = previous;
    out.light[info::kSelectItem] = static_cast<uint8_t>(light::EffectIndexForCode(lists, record[at::kEffectCode]));
    out.light[info::kLight] = std::min<uint8_t>(record[at::kBrightness], 4);
    // Slowness is turned back into speed the same way it was written, so byte 3 reads as speed 1.
    out.light[info::kSpeed] = static_cast<uint8_t>(4 - std::min<uint8_t>(record[at::kSlowness], 4));
    out.light[info::kMultiColor] = record[at::kMultiColor];
    out.light[info::kRed] = record[at::kRed];
    out.light[info::kGreen] = record[at::kGreen];
    out.light[info::kBlue] = record[at::kBlue];
    // Taken as read, with no 0..4 limit like the one the write side applies.
    out.currentStage = record[at::kCurrentStage];
    return out;
}

ScreenSize RecordScreenSize(const MouseReadBackRecord& record) {
    return {Get16(record, mouse_record::kScreenWidth), Get16(record, mouse_record::kScreenHeight)};
}

}  // namespace ivra
