// Everything a mouse's profile section holds, as one typed value: the light
// record, the DPI stages and the current one, the pointer settings with the
// report rate, the angle-correction entries and the key list.
//
// ReadMouseSettings never throws: a missing section or member, or one of the
// wrong type, reads as its default. Writing keeps the section's other
// members, and the angle-correction entries are never written (the program
// reads them and keeps them as the file has them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "models/keys/KeyRecord.h"
#include "models/lighting/LightSettings.h"
#include "models/profile/DpiStage.h"

namespace ivra {

// "SystemStages" with the report rate of "ReportStages": kept in the profile
// and shown on the page; only the report rate goes to the mouse.
struct MousePointerSettings {
    uint16_t doubleClickTime = 0;   // "DoubleClickTime"
    uint16_t pointerSpeed = 0;      // "MouseSpeed"
    uint16_t pointerPrecision = 0;  // "PointerPrecision" 0/1
    uint16_t scrollPage = 0;        // "ScorllPage" 0/1
    uint16_t scrollLines = 0;       // "WheelScorlllinse"
    uint16_t reportRate = 0;        // "ReportStages" / "StageActive", 0..4

    bool operator==(const MousePointerSettings&) const = default;
};

// One element of "CorrectInfo".
struct AngleCorrection {
    uint8_t pixelThreshold = 0;  // "CorrectPixThresh"
    uint8_t minSquare = 0;       // "CorrectMinSq"
    uint8_t selected = 0;        // "CorrectSelect"; nonzero: the entry in use
    std::string name;            // "CorrectName"

    bool operator==(const AngleCorrection&) const = default;
};

struct MouseSettings {
    light::LightSettings light;                // "LightInfo"
    std::vector<DpiStage> stages;              // "DPIStages" / "StageDPIs"
    int currentStage = 0;                      // "DPIStages" / "StageActive"
    MousePointerSettings pointer;              // "SystemStages" + "ReportStages"
    std::vector<AngleCorrection> corrections;  // "CorrectInfo", read only
    std::vector<KeyRecord> keys;               // "KeyList"

    // The entry in use: the first with `selected` set, or null.
    const AngleCorrection* SelectedCorrection() const;
    bool operator==(const MouseSettings&) const = default;
};

MouseSettings ReadMouseSettings(const Json::Value& deviceSection);

// The sections one by one, each keeping the members it does not know:
// the stage list (the seven keys of each element; elements created when
// missing), the current stage, the pointer settings (all five keys of
// "SystemStages" and "ReportStages" / "StageActive" together).
void WriteDpiStages(const std::vector<DpiStage>& stages, Json::Value& deviceSection);
void WriteCurrentDpiStage(int stage, Json::Value& deviceSection);
void WritePointerSettings(const MousePointerSettings& pointer, Json::Value& deviceSection);
// Every part the program changes (light record, stages, current stage,
// pointer settings, key list); an empty key list is not written.
void WriteMouseSettings(const MouseSettings& settings, Json::Value& deviceSection);

// The names the device's capabilities, the settings panel and the command
// line give the mouse's settings.
namespace mouse_setting {
constexpr const char* kRate = "rate";
constexpr const char* kPointerSpeed = "pointer-speed";
constexpr const char* kPrecision = "precision";
constexpr const char* kDoubleClick = "double-click";
constexpr const char* kScrollPage = "scroll-page";
constexpr const char* kScrollLines = "scroll-lines";
}  // namespace mouse_setting

}  // namespace ivra
