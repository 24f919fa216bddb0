/*
 * Keeps the headset profile's device section in memory on top of HeadsetProfileData, with loaded_
 * as the gate. Changes and saves only act once Load found an object section or LoadDefaults
 * supplied one. Edits go through ChangeSection, which keeps the section a JSON object on both
 * sides of the caller's change. RestoreSection lets the caller put back an earlier copy when Save
 * fails.
 */
#include "drivers/headset/HeadsetProfile.h"

#include <utility>

#include "models/lighting/LightSections.h"

namespace ivra {

void HeadsetProfile::SetPaths(std::filesystem::path profile, std::filesystem::path lightConfig,
                              std::filesystem::path defaultData) {
    data_.SetProfilePath(std::move(profile));
    data_.SetLightConfigPath(std::move(lightConfig));
    data_.SetDefaultDataPath(std::move(defaultData));
}

bool HeadsetProfile::Load() {
    // Cleared first, so a failed load leaves no earlier profile counting as loaded.
    loaded_ = false;
    if (data_.ProfilePath().empty()) return false;
    loaded_ = data_.LoadDeviceSection(data_.ProfilePath()).isObject();
    // The light config is read whatever the section read gave.
    data_.LoadLightConfig(data_.LightConfigPath());
    return loaded_;
}

void HeadsetProfile::LoadDefaults(const Json::Value& section) {
    // Marks the profile loaded without reading the file, so Save still needs a profile path before
    // it writes anything.
    data_.MutableDeviceSection() = section.isObject() ? section : Json::Value(Json::objectValue);
    loaded_ = true;
}

LightInfo HeadsetProfile::Light() const {
    return light::ReadLightInfo(data_.DeviceSection());
}

std::vector<LightInfo> HeadsetProfile::PerLedLights(size_t positions) const {
    return light::ReadLightList(data_.DeviceSection(), positions);
}

HeadsetAudioSettings HeadsetProfile::Audio() const {
    return ReadHeadsetAudio(data_.DeviceSection());
}

bool HeadsetProfile::SetLight(const LightInfo& record) {
    return ChangeSection([&record](Json::Value& section) { light::WriteLightInfo(section, record); });
}

bool HeadsetProfile::ChangeSection(const std::function<void(Json::Value&)>& change) {
    if (!loaded_) return false;
    Json::Value& section = data_.MutableDeviceSection();
    // Kept an object before and after the edit, so a change that replaces the section with another
    // JSON type still leaves readers an object.
    if (!section.isObject()) section = Json::Value(Json::objectValue);
    change(section);
    if (!section.isObject()) section = Json::Value(Json::objectValue);
    return true;
}

void HeadsetProfile::RestoreSection(const Json::Value& section) {
    if (loaded_) data_.MutableDeviceSection() = section;
}

bool HeadsetProfile::Save() {
    if (!loaded_ || data_.ProfilePath().empty()) return false;
    return data_.SaveDeviceSection();
}

}  // namespace ivra
