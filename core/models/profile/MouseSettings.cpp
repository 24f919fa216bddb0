/*
 * Converts a mouse's device section of a profile to and from one MouseSettings value. Reading runs
 * file-local helpers over the same section, one for each part: the DPI stages and current stage,
 * the pointer record with the report rate, and the angle-correction list. The light record and the
 * key list go to their own readers. Writing runs the other way, one subsection at a time. Each
 * writer reaches its object through ObjectMember and sets only its own keys, so members it does
 * not know stay in the file. The correction list is read here but has no writer.
 */
#include "models/profile/MouseSettings.h"

#include <algorithm>
#include <utility>

#include "base/JsonHelpers.h"
#include "models/lighting/LightJsonValues.h"
#include "models/lighting/LightSections.h"
#include "models/profile/KeyListSection.h"

namespace ivra {

namespace {

constexpr const char* kStagesKey = "DPIStages";
constexpr const char* kStageListKey = "StageDPIs";
// "StageActive" serves three roles: the current stage inside "DPIStages", each stage element's
// enabled flag, and the report rate inside "ReportStages".
constexpr const char* kActiveKey = "StageActive";
constexpr const char* kColourBlueKey = "StageColorB";
constexpr const char* kColourGreenKey = "StageColorG";
constexpr const char* kColourRedKey = "StageColorR";
constexpr const char* kSeparateXYKey = "StageXY";
constexpr const char* kLevelXKey = "StageDPIX";
constexpr const char* kLevelYKey = "StageDPIY";

// Keys of the pointer record and of the separate report-rate section; only ReadPointer and
// WritePointerSettings use them.
constexpr const char* kPointerKey = "SystemStages";
constexpr const char* kReportKey = "ReportStages";
constexpr const char* kDoubleClickKey = "DoubleClickTime";
constexpr const char* kPointerSpeedKey = "MouseSpeed";
constexpr const char* kPrecisionKey = "PointerPrecision";
constexpr const char* kScrollPageKey = "ScorllPage";
constexpr const char* kScrollLinesKey = "WheelScorlllinse";

constexpr const char* kCorrectionsKey = "CorrectInfo";

uint16_t Uint16Member(const Json::Value& object, const char* key) {
    // The 32-bit reading is capped, not wrapped: 70000 reads as 65535 rather than 4464.
    return static_cast<uint16_t>(std::min<uint32_t>(light::Uint32Member(object, key), 0xFFFF));
}

// The member `key` of `parent` as an object, replacing whatever else it held.
Json::Value& ObjectMember(Json::Value& parent, const char* key) {
    // jsoncpp's operator[] with a text key needs an object or null, so the parent is turned into
    // an object before indexing, and the member is turned into one before its keys are set.
    if (!parent.isObject()) parent = Json::Value(Json::objectValue);
    Json::Value& member = parent[key];
    if (!member.isObject()) member = Json::Value(Json::objectValue);
    return member;
}

DpiStage ReadStage(const Json::Value& element) {
    DpiStage stage;
    stage.enabled = light::ByteMember(element, kActiveKey);
    stage.separateXY = light::ByteMember(element, kSeparateXYKey);
    stage.levelX = Uint16Member(element, kLevelXKey);
    stage.levelY = Uint16Member(element, kLevelYKey);
    // Each channel comes from its own key and is built in red, green, blue order. The writer sets
    // the keys in another order, which does not matter because they are named.
    stage.colour = {light::ByteMember(element, kColourRedKey), light::ByteMember(element, kColourGreenKey),
                    light::ByteMember(element, kColourBlueKey)};
    return stage;
}

// The stage list merged with the section's: element i replaces stage i or is
// appended; stages beyond the array keep their values, and a missing
// section leaves the list and the current stage as they are.
void ReadStages(const Json::Value& section, MouseSettings& settings) {
    // Without "DPIStages" the current stage is left as the caller had it too, not reset to 0.
    if (!section.isObject() || !section.isMember(kStagesKey)) return;
    const Json::Value& stages = section[kStagesKey];
    // Read before the list check, so a section with "StageActive" but no usable list still updates
    // the current stage.
    settings.currentStage = light::ByteMember(stages, kActiveKey);
    const Json::Value& list = MemberOf(stages, kStageListKey);
    // A missing or non-array list leaves the existing stages untouched.
    if (!list.isArray()) return;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const DpiStage stage = ReadStage(list[i]);
        // The list never shrinks. With 5 stages held and 3 elements, stages 0–2 are replaced and
        // 3–4 kept. With 7 elements, all 5 are replaced and 2 are appended.
        if (i < settings.stages.size()) {
            settings.stages[i] = stage;
        } else {
            settings.stages.push_back(stage);
        }
    }
}

MousePointerSettings ReadPointer(const Json::Value& section) {
    MousePointerSettings pointer;
    // Without "SystemStages" the whole default is returned, and the report rate is then not read
    // even when "ReportStages" exists.
    if (!section.isObject() || !section.isMember(kPointerKey)) return pointer;
    const Json::Value& record = section[kPointerKey];
    pointer.doubleClickTime = Uint16Member(record, kDoubleClickKey);
    pointer.pointerSpeed = Uint16Member(record, kPointerSpeedKey);
    pointer.pointerPrecision = Uint16Member(record, kPrecisionKey);
    pointer.scrollPage = Uint16Member(record, kScrollPageKey);
    pointer.scrollLines = Uint16Member(record, kScrollLinesKey);
    // The report rate lives in a sibling section of the record, under "ReportStages" /
    // "StageActive".
    pointer.reportRate = Uint16Member(MemberOf(section, kReportKey), kActiveKey);
    return pointer;
}

std::vector<AngleCorrection> ReadCorrections(const Json::Value& section) {
    std::vector<AngleCorrection> corrections;
    // Elements are kept in file order, which SelectedCorrection depends on because it takes the
    // first selected entry.
    const Json::Value& list = MemberOf(section, kCorrectionsKey);
    if (!list.isArray()) return corrections;
    for (const Json::Value& element : list) {
        AngleCorrection entry;
        entry.pixelThreshold = light::ByteMember(element, "CorrectPixThresh");
        entry.minSquare = light::ByteMember(element, "CorrectMinSq");
        entry.selected = light::ByteMember(element, "CorrectSelect");
        entry.name = StringMember(element, "CorrectName");
        corrections.push_back(std::move(entry));
    }
    return corrections;
}

}  // namespace

const AngleCorrection* MouseSettings::SelectedCorrection() const {
    // The pointer returned points into `corrections`. It stops being valid when that vector
    // reallocates or the settings are destroyed.
    const auto found = std::find_if(corrections.begin(), corrections.end(),
                                    [](const AngleCorrection& entry) { return entry.selected != 0; });
    return found == corrections.end() ? nullptr : &*found;
}

MouseSettings ReadMouseSettings(const Json::Value& deviceSection) {
    MouseSettings settings;
    // The parts are read independently from the same section; a missing part does not stop the
    // others.
    settings.light = light::LightSettings::FromRecord(light::ReadLightInfo(deviceSection));
    // `stages` starts empty here, so the merge in ReadStages yields exactly the stored array.
    ReadStages(deviceSection, settings);
    settings.pointer = ReadPointer(deviceSection);
    settings.corrections = ReadCorrections(deviceSection);
    settings.keys = ReadKeyListSection(deviceSection);
    return settings;
}

void WriteDpiStages(const std::vector<DpiStage>& stages, Json::Value& deviceSection) {
    // An empty list leaves "DPIStages" uncreated; the current stage is written by its own call.
    if (stages.empty()) return;
    Json::Value& section = ObjectMember(deviceSection, kStagesKey);
    Json::Value& list = section[kStageListKey];
    // A "StageDPIs" member that is not an array is replaced. File elements past stages.size()
    // stay: with 6 in the file and 4 held, elements 4 and 5 are kept.
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < stages.size(); ++i) {
        const DpiStage& stage = stages[i];
        // Indexing past the end grows the array with null elements, which the next line turns into
        // objects. Existing element objects keep their unknown keys.
        Json::Value& element = list[static_cast<Json::ArrayIndex>(i)];
        if (!element.isObject()) element = Json::Value(Json::objectValue);
        element[kActiveKey] = stage.enabled;
        element[kColourBlueKey] = stage.colour.blue;
        element[kColourGreenKey] = stage.colour.green;
        element[kColourRedKey] = stage.colour.red;
        element[kSeparateXYKey] = stage.separateXY;
        element[kLevelXKey] = stage.levelX;
        element[kLevelYKey] = stage.levelY;
    }
}

void WriteCurrentDpiStage(int stage, Json::Value& deviceSection) {
    // Clamped to 0..255 before storing: -3 is written as 0 and 300 as 255.
    ObjectMember(deviceSection, kStagesKey)[kActiveKey] = std::clamp(stage, 0, 255);
}

void WritePointerSettings(const MousePointerSettings& pointer, Json::Value& deviceSection) {
    Json::Value& record = ObjectMember(deviceSection, kPointerKey);
    record[kDoubleClickKey] = pointer.doubleClickTime;
    record[kPointerSpeedKey] = pointer.pointerSpeed;
    record[kPrecisionKey] = pointer.pointerPrecision;
    record[kScrollPageKey] = pointer.scrollPage;
    record[kScrollLinesKey] = pointer.scrollLines;
    // Creates "ReportStages" when missing, as the record's object is created above.
    ObjectMember(deviceSection, kReportKey)[kActiveKey] = pointer.reportRate;
}

void WriteMouseSettings(const MouseSettings& settings, Json::Value& deviceSection) {
    // Makes the section an object first so every writer below can index it. The light record,
    // stages, current stage, pointer settings and key list are written in that order.
    if (!deviceSection.isObject()) deviceSection = Json::Value(Json::objectValue);
    light::WriteLightInfo(deviceSection, settings.light.ToRecord());
    WriteDpiStages(settings.stages, deviceSection);
    WriteCurrentDpiStage(settings.currentStage, deviceSection);
    WritePointerSettings(settings.pointer, deviceSection);
    WriteKeyListSection(deviceSection, settings.keys);
}

}  // namespace ivra
