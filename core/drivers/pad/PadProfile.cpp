/*
 * Keeps the pad's profile behind the loaded_ flag: Load or LoadDefaults must succeed before
 * SetLight or Save does anything, and every read and write goes through data_.
 */
#include "drivers/pad/PadProfile.h"

#include <utility>

#include "models/lighting/LightSections.h"

namespace ivra {

void PadProfile::SetPaths(std::filesystem::path profile, std::filesystem::path lightConfig,
                          std::filesystem::path defaultData) {
    data_.SetProfilePath(std::move(profile));
    data_.SetLightConfigPath(std::move(lightConfig));
    data_.SetDefaultDataPath(std::move(defaultData));
}

bool PadProfile::Load() {
    // Cleared first so that a pathless or failed load blocks SetLight and Save; the light config
    // is still read when the device section is missing.
    loaded_ = false;
    if (data_.ProfilePath().empty()) return false;
    loaded_ = data_.LoadDeviceSection(data_.ProfilePath()).isObject();
    data_.LoadLightConfig(data_.LightConfigPath());
    return loaded_;
}

void PadProfile::LoadDefaults(const Json::Value& section) {
    // A section that is not an object becomes an empty object, so loaded_ is set even when the
    // defaults carry nothing.
    data_.MutableDeviceSection() = section.isObject() ? section : Json::Value(Json::objectValue);
    loaded_ = true;
}

LightInfo PadProfile::Light() const {
    return light::ReadLightInfo(data_.DeviceSection());
}

std::vector<LightInfo> PadProfile::LightList(size_t leds) const {
    return light::ReadLightList(data_.DeviceSection(), leds);
}

bool PadProfile::SetLight(const LightInfo& record) {
    if (!loaded_) return false;
    Json::Value& section = data_.MutableDeviceSection();
    // Resets a non-object section so that WriteLightInfo always writes into an object.
    if (!section.isObject()) section = Json::Value(Json::objectValue);
    light::WriteLightInfo(section, record);
    return true;
}

bool PadProfile::Save() {
    if (!loaded_ || data_.ProfilePath().empty()) return false;
    return data_.SaveDeviceSection();
}

}  // namespace ivra
