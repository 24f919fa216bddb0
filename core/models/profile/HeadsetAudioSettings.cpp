/*
 * Converts the headset's profile section to and from HeadsetAudioSettings. ReadHeadsetAudio pulls
 * the stages record, the paired custom-curve arrays and the unsaved curve through Bounded and
 * ReadCurve, so every value it returns is in range. Each Write function rebuilds one member of the
 * section and first turns a non-object section into an object. The band levels of the presets form
 * a separate table indexed by preset number, which WritePresetLevels and ReadPresetLevels use.
 */
#include "models/profile/HeadsetAudioSettings.h"

#include <algorithm>
#include <climits>

#include "base/JsonHelpers.h"

namespace ivra {

namespace {

constexpr const char kStagesSection[] = "SystemSetStages";
constexpr const char kPresetSection[] = "EQHzValueInfo";
constexpr const char kCustomNameSection[] = "CustomEQNameInfo";
constexpr const char kCustomLevelSection[] = "CustomEQHzValueInfo";
constexpr const char kUnsavedCurveSection[] = "CustomEqCurrent";
constexpr const char kNameMember[] = "Name";
constexpr const char kValueMember[] = "value";

// Presets 1..12, bands 1..10.
constexpr std::array<EqualiserLevels, kEqualiserPresets> kPresetLevels = {{
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
}};

// An integer member kept inside [low, high]; 0 when missing or not an integer.
int Bounded(const Json::Value& object, const char* key, int low, int high) {
    // A missing or non-integer member returns 0 before any clamping, so 0 comes back even when it
    // lies outside [low, high]: a missing "CustomEqSeletIndex" reads as 0, not -1. A present value
    // is clamped, so a "MicInValue" of 150 gives 100 and -5 gives 0.
    const std::optional<int> value = IntMember(object, key);
    if (!value) return 0;
    return std::clamp(*value, low, high);
}

// Ten { "value": level } objects; a short or broken curve fills with 0.
EqualiserLevels ReadCurve(const Json::Value& curve) {
    EqualiserLevels levels{};
    for (int band = 0; band < kEqualiserBands; ++band) {
        // Bands past the end of a short or non-array curve read as 0, and each level is clamped to
        // -20..20. A curve of three levels gives those three then seven zeros, and a stored 35
        // reads as 20.
        levels[static_cast<size_t>(band)] = Bounded(ElementOf(curve, band), kValueMember, kMinBandLevel, kMaxBandLevel);
    }
    return levels;
}

Json::Value CurveJson(const EqualiserLevels& levels) {
    Json::Value curve(Json::arrayValue);
    for (int level : levels) {
        Json::Value band(Json::objectValue);
        band[kValueMember] = level;
        curve.append(band);
    }
    return curve;
}

void MakeObject(Json::Value& section) {
    if (!section.isObject()) section = Json::Value(Json::objectValue);
}

}  // namespace

const EqualiserLevels& EqualiserPresetLevels(int preset) {
    // An out-of-range number falls back to preset 1 rather than failing, so 0 and 13 (the custom
    // number) both give preset 1's levels. The array is zero-based, hence preset - 1.
    if (preset < 1 || preset > kEqualiserPresets) preset = 1;
    return kPresetLevels[static_cast<size_t>(preset - 1)];
}

HeadsetAudioSettings ReadHeadsetAudio(const Json::Value& deviceSection) {
    HeadsetAudioSettings settings;
    const Json::Value& stages = MemberOf(deviceSection, kStagesSection);
    settings.stages.voiceOn = Bounded(stages, "MagicEnable", 0, 1);
    settings.stages.voice = Bounded(stages, "MagicType", 0, kVoiceChoices);
    // A preset number the program never writes reads as none (0).
    const int preset = Bounded(stages, "EqType", INT_MIN, INT_MAX);
    // Reading over the whole int range first keeps 13 (custom) as it is. A value such as 14 or -1
    // falls to 0 instead of being clamped onto a valid preset.
    settings.stages.preset = preset >= 1 && preset <= kCustomEqualiser ? preset : 0;
    settings.stages.customSelected = Bounded(stages, "CustomEqSeletIndex", -1, kMaxCustomEqualisers - 1);
    settings.stages.micOn = Bounded(stages, "MicInSelect", 0, 1);
    settings.stages.micLevel = Bounded(stages, "MicInValue", 0, 100);
    settings.stages.monitorOn = Bounded(stages, "MicMoniterSelect", 0, 1);
    settings.stages.monitorLevel = Bounded(stages, "MicMoniterValue", 0, 100);

    const Json::Value& names = MemberOf(deviceSection, kCustomNameSection);
    const Json::Value& curves = MemberOf(deviceSection, kCustomLevelSection);
    if (names.isArray() && curves.isArray()) {
        // The two arrays are paired by index, so only the shorter length can be used. With 5 names
        // and 3 curves, 3 entries are read, and never more than 20.
        const auto count = std::min({names.size(), curves.size(), static_cast<Json::ArrayIndex>(kMaxCustomEqualisers)});
        for (Json::ArrayIndex k = 0; k < count; ++k) {
            settings.custom.push_back({StringMember(names[k], kNameMember), ReadCurve(curves[k])});
        }
    }
    // This check runs only once the custom list is known. An index that names no entry becomes -1:
    // for example a missing index (read as 0) with no custom curves, or 7 with five curves.
    if (settings.stages.customSelected >= static_cast<int>(settings.custom.size())) {
        settings.stages.customSelected = -1;
    }
    settings.unsavedCurve = ReadCurve(MemberOf(deviceSection, kUnsavedCurveSection));
    return settings;
}

void WriteUnsavedCurve(const EqualiserLevels& levels, Json::Value& deviceSection) {
    MakeObject(deviceSection);
    deviceSection[kUnsavedCurveSection] = CurveJson(levels);
}

void WriteHeadsetAudioStages(const HeadsetAudioStages& stages, Json::Value& deviceSection) {
    // The record is built fresh and assigned whole, so any member of "SystemSetStages" other than
    // these eight is dropped. Values are written as given, without the clamping that the reader
    // applies.
    Json::Value record(Json::objectValue);
    record["MagicEnable"] = stages.voiceOn;
    record["MagicType"] = stages.voice;
    record["EqType"] = stages.preset;
    record["CustomEqSeletIndex"] = stages.customSelected;
    record["MicInSelect"] = stages.micOn;
    record["MicInValue"] = stages.micLevel;
    record["MicMoniterSelect"] = stages.monitorOn;
    record["MicMoniterValue"] = stages.monitorLevel;
    MakeObject(deviceSection);
    deviceSection[kStagesSection] = record;
}

void WritePresetLevels(int preset, const EqualiserLevels& levels, Json::Value& deviceSection) {
    if (preset == kCustomEqualiser) return;
    if (preset < 1 || preset > kEqualiserPresets) preset = 1;
    MakeObject(deviceSection);
    Json::Value& table = deviceSection[kPresetSection];
    if (!table.isArray()) table = Json::Value(Json::arrayValue);
    // The table is indexed by the preset number itself, so element 0 is never written. Indexing
    // past the end grows the array with nulls: writing preset 4 into an empty table leaves
    // elements 0..3 null.
    table[static_cast<Json::ArrayIndex>(preset)] = CurveJson(levels);
}

// The section is taken mutably and the call creates what it walks through. A null section becomes
// an object, and a missing table, curve, band object or "value" member is added (the value as 0),
// so the preset ends up with a full ten-band curve. Parts of the wrong type are left alone and
// read as 0, and an out-of-range preset returns zeros and changes nothing.
EqualiserLevels ReadPresetLevels(int preset, Json::Value& deviceSection) {
    EqualiserLevels levels{};
    if (preset < 1 || preset > kEqualiserPresets) return levels;
    if (!deviceSection.isObject() && !deviceSection.isNull()) return levels;
    Json::Value& table = deviceSection[kPresetSection];
    if (table.isNull()) table = Json::Value(Json::arrayValue);
    if (!table.isArray()) return levels;
    Json::Value& curve = table[static_cast<Json::ArrayIndex>(preset)];
    if (curve.isNull()) curve = Json::Value(Json::arrayValue);
    if (!curve.isArray()) return levels;
    for (Json::ArrayIndex band = 0; band < static_cast<Json::ArrayIndex>(kEqualiserBands); ++band) {
        Json::Value& entry = curve[band];
        if (entry.isNull()) entry = Json::Value(Json::objectValue);
        if (!entry.isObject()) continue;
        if (!entry.isMember(kValueMember)) entry[kValueMember] = 0;
        levels[band] = Bounded(entry, kValueMember, kMinBandLevel, kMaxBandLevel);
    }
    return levels;
}

void WriteCustomEqualisers(const std::vector<CustomEqualiser>& custom, Json::Value& deviceSection) {
    // Both arrays are rebuilt from the one vector, so they always have the same length and keep
    // the pairing by index that ReadHeadsetAudio relies on.
    Json::Value names(Json::arrayValue);
    Json::Value curves(Json::arrayValue);
    for (const CustomEqualiser& entry : custom) {
        Json::Value name(Json::objectValue);
        name[kNameMember] = entry.name;
        names.append(name);
        curves.append(CurveJson(entry.levels));
    }
    MakeObject(deviceSection);
    deviceSection[kCustomNameSection] = names;
    deviceSection[kCustomLevelSection] = curves;
}

}  // namespace ivra
