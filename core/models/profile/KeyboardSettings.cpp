/*
 * Assembles KeyboardSettings from a keyboard's device section and writes it back, handing each
 * part to its own reader or writer. The parts are the lighting and audio lighting records, the
 * system stages, the key list, the per-key light list, and the custom colour groups with their
 * selected index. Writing follows the same order into one section.
 */
#include "models/profile/KeyboardSettings.h"

#include <algorithm>
#include <utility>

#include "base/JsonHelpers.h"
#include "models/lighting/LightJsonValues.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LightSections.h"
#include "models/profile/KeyListSection.h"

namespace ivra {

namespace {

constexpr const char* kLightListKey = "LightList";
constexpr const char* kCustomModeKey = "CustomLightMode";
constexpr const char* kGroupsKey = "LightColorInfo";

// The members of a per-key record, as ReadLightList reads them.
struct PerKeyField {
    const char* key;
    size_t byte;
    bool flag;  // written as a boolean
};
// Each entry maps a JSON member to the byte of a LightInfo record that holds it. WritePerKeyLights
// loops over this table, so every written element gets exactly these eight members.
constexpr PerKeyField kPerKeyFields[] = {
    {"LEDREGMode", light::perkey::kMode, false},
    {"LEDBrightness", light::perkey::kBrightness, false},
    {"LEDSpeed", light::perkey::kSpeed, false},
    {"LEDDirection", light::perkey::kDirection, true},
    {"LEDMultiColor", light::perkey::kMultiColor, true},
    {"red", light::perkey::kRed, false},
    {"green", light::perkey::kGreen, false},
    {"blue", light::perkey::kBlue, false},
};

std::vector<LightInfo> ReadPerKeyLights(const Json::Value& section) {
    const Json::Value& list = MemberOf(section, kLightListKey);
    // The list's length tells ReadLightList how many records to read; a missing or non-array list
    // gives 0.
    return light::ReadLightList(section, list.isArray() ? list.size() : 0);
}

void WritePerKeyLights(Json::Value& section, const std::vector<LightInfo>& records) {
    // An empty vector writes nothing, so a section without a light list does not gain an empty
    // one. Otherwise the list is rebuilt and replaces the old one whole, dropping members the
    // table does not name.
    if (records.empty()) return;
    Json::Value list(Json::arrayValue);
    for (const LightInfo& record : records) {
        // A record whose present byte is 0 is stored as a null element, which keeps every later
        // record at its position.
        if (record[light::perkey::kPresent] == 0) {
            list.append(Json::Value());
            continue;
        }
        Json::Value element(Json::objectValue);
        for (const PerKeyField& field : kPerKeyFields) {
            if (field.flag) {
                element[field.key] = record[field.byte] != 0;
            } else {
                element[field.key] = record[field.byte];
            }
        }
        list.append(std::move(element));
    }
    section[kLightListKey] = std::move(list);
}

}  // namespace

std::vector<uint32_t> ReadKeyboardCustomGroup(const Json::Value& section, size_t group) {
    const Json::Value& entries =
        ElementOf(MemberOf(MemberOf(section, kCustomModeKey), kGroupsKey), static_cast<long long>(group));
    const size_t positions = entries.isArray() ? entries.size() : 0;
    // ReadCustomGroup completes the group it reads; it reads a copy of this
    // group alone, so the caller's section stays as it is.
    Json::Value scratch(Json::objectValue);
    Json::Value& groups = scratch[kCustomModeKey][kGroupsKey];
    groups = Json::Value(Json::arrayValue);
    // Resizing to group + 1 puts the copied entries at the same index as in the original, with
    // nulls before them. For group 2 the scratch array is [null, null, entries].
    groups.resize(static_cast<Json::ArrayIndex>(group + 1));
    groups[static_cast<Json::ArrayIndex>(group)] = entries;
    std::vector<uint32_t> colours;
    light::ReadCustomGroup(scratch, group, positions, colours);
    return colours;
}

std::vector<std::vector<uint32_t>> ReadKeyboardCustomGroups(const Json::Value& section) {
    std::vector<std::vector<uint32_t>> groups;
    // At most kMaxCustomGroups groups are read, whatever count the section reports.
    const size_t count = std::min(light::CustomGroupCount(section), light::kMaxCustomGroups);
    for (size_t group = 0; group < count; ++group) groups.push_back(ReadKeyboardCustomGroup(section, group));
    return groups;
}

KeyboardSettings ReadKeyboardSettings(const Json::Value& deviceSection) {
    KeyboardSettings settings;
    settings.light = light::LightSettings::FromRecord(light::ReadLightInfo(deviceSection));
    settings.audioLight = light::AudioLightSettings::FromRecord(light::ReadAudioLightInfo(deviceSection));
    settings.system = ReadSystemStages(deviceSection);
    settings.keys = ReadKeyListSection(deviceSection);
    settings.perKeyLights = ReadPerKeyLights(deviceSection);
    settings.customGroups = ReadKeyboardCustomGroups(deviceSection);
    settings.customGroupIndex = light::ReadCustomGroupIndex(deviceSection);
    return settings;
}

void WriteKeyboardSettings(const KeyboardSettings& settings, Json::Value& deviceSection) {
    if (!deviceSection.isObject()) deviceSection = Json::Value(Json::objectValue);
    light::WriteLightInfo(deviceSection, settings.light.ToRecord());
    light::WriteAudioLightInfo(deviceSection, settings.audioLight.ToRecord());
    WriteSystemStages(deviceSection, settings.system);
    WriteKeyListSection(deviceSection, settings.keys);
    WritePerKeyLights(deviceSection, settings.perKeyLights);
    for (size_t group = 0; group < settings.customGroups.size(); ++group)
        light::WriteCustomGroup(deviceSection, group, settings.customGroups[group]);
    // The selected index is optional and is written only when set, so an unset one leaves the
    // stored index as it is.
    if (settings.customGroupIndex) light::WriteCustomGroupIndex(deviceSection, *settings.customGroupIndex);
}

}  // namespace ivra
