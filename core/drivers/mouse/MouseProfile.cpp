/*
 * Keeps the mouse profile as a JSON device section in MouseProfileData and as a parsed
 * MouseSettings model side by side. Load or LoadDefaults fills both, padding the key list to ten
 * buttons first. Each setter gets the section through Section, writes its part into the JSON, then
 * updates the same part of the model. Save writes the section and, when the write changed it,
 * parses it back into the model.
 */
#include "drivers/mouse/MouseProfile.h"

#include <utility>

#include "drivers/mouse/MouseCapabilities.h"
#include "models/lighting/LightSections.h"

namespace ivra {

namespace {

// Type goes above the two bytes: {0x10, 0x01, 0x00} gives 16 x 65536 + 1 x 256 + 0 = 1048832.
int Encoded(Assignment assignment) {
    return assignment.type * 65536 + assignment.byte1 * 256 + assignment.byte2;
}

// Adds the buttons the key list lacks, with their factory assignment.
void CompleteKeyList(Json::Value& section) {
    // A section that is not an object is left untouched.
    if (!section.isObject()) return;
    Json::Value& list = section["KeyList"];
    if (!list.isArray()) list = Json::Value(Json::arrayValue);
    // Starts at the list's current size, so existing elements are kept: a list of 7 gets buttons
    // 7, 8 and 9 appended, and one with 10 or more gets nothing.
    for (Json::ArrayIndex b = list.size(); b < static_cast<Json::ArrayIndex>(kMouseButtons); ++b) {
        Json::Value element(Json::objectValue);
        element["Assignment"] = Encoded(kMouseButtonTable[b].factory);
        element["DefaultAssignment"] = Encoded(kMouseButtonTable[b].factory);
        list.append(element);
    }
}

}  // namespace

void MouseProfile::SetPaths(std::filesystem::path profile, std::filesystem::path lightConfig,
                            std::filesystem::path defaultData) {
    data_.SetProfilePath(std::move(profile));
    data_.SetLightConfigPath(std::move(lightConfig));
    data_.SetDefaultDataPath(std::move(defaultData));
}

void MouseProfile::TakeSection(const Json::Value& section) {
    settings_ = ReadMouseSettings(section);
}

bool MouseProfile::Load() {
    loaded_ = false;
    // With no profile path the model is left as it was.
    if (data_.ProfilePath().empty()) return false;
    loaded_ = data_.LoadDeviceSection(data_.ProfilePath()).isObject();
    // The light config is loaded whether or not the section loaded.
    data_.LoadLightConfig(data_.LightConfigPath());
    if (loaded_) CompleteKeyList(data_.MutableDeviceSection());
    // The model is rebuilt even after a failed load, from whatever section the data then holds.
    TakeSection(data_.DeviceSection());
    return loaded_;
}

void MouseProfile::LoadDefaults(const Json::Value& section) {
    Json::Value& mine = data_.MutableDeviceSection();
    // A non-object factory section becomes an empty object, which CompleteKeyList then fills with
    // the ten factory buttons.
    mine = section.isObject() ? section : Json::Value(Json::objectValue);
    CompleteKeyList(mine);
    TakeSection(mine);
    loaded_ = true;
}

Json::Value* MouseProfile::Section() {
    if (!loaded_) return nullptr;
    Json::Value& section = data_.MutableDeviceSection();
    // Returns null before any load, so every setter refuses. Otherwise a non-object section is
    // replaced by an empty object, so writers always get an object.
    if (!section.isObject()) section = Json::Value(Json::objectValue);
    return &section;
}

bool MouseProfile::SetLight(const LightInfo& record) {
    Json::Value* section = Section();
    if (section == nullptr) return false;
    light::WriteLightInfo(*section, record);
    // The model holds what the file holds.
    settings_.light = ReadMouseSettings(*section).light;
    return true;
}

bool MouseProfile::SetStages(const std::vector<DpiStage>& stages) {
    Json::Value* section = Section();
    if (section == nullptr) return false;
    WriteDpiStages(stages, *section);
    settings_.stages = stages;
    return true;
}

bool MouseProfile::SetCurrentStage(int stage) {
    Json::Value* section = Section();
    if (section == nullptr) return false;
    WriteCurrentDpiStage(stage, *section);
    settings_.currentStage = stage;
    return true;
}

bool MouseProfile::SetPointer(const MousePointerSettings& pointer) {
    Json::Value* section = Section();
    if (section == nullptr) return false;
    WritePointerSettings(pointer, *section);
    settings_.pointer = pointer;
    return true;
}

bool MouseProfile::SetKeyAssignment(size_t button, Assignment assignment) {
    // Section is checked first, so an unloaded profile refuses even a valid button. The whole list
    // is then rewritten with only this button's current assignment changed.
    if (Section() == nullptr || button >= settings_.keys.size()) return false;
    std::vector<KeyRecord> keys = settings_.keys;
    keys[button].current.SetBytes(assignment);
    return SetKeyList(keys);
}

bool MouseProfile::SetKeyList(const std::vector<KeyRecord>& keys) {
    if (Section() == nullptr) return false;
    data_.SetKeyList(keys);
    settings_.keys = keys;
    return true;
}

bool MouseProfile::Save() {
    if (!loaded_ || data_.ProfilePath().empty()) return false;
    // The copy lets the model be re-read only when SaveDeviceSection altered the section.
    const Json::Value before = data_.DeviceSection();
    if (!data_.SaveDeviceSection()) return false;
    if (data_.DeviceSection() != before) TakeSection(data_.DeviceSection());
    return true;
}

}  // namespace ivra
