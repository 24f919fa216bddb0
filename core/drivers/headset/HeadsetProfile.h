// The headset's selected profile in memory: the light record ("LightInfo"),
// the per-LED effect list ("LightList") and the sound sections
// ("SystemSetStages", "EQHzValueInfo", "CustomEQNameInfo",
// "CustomEQHzValueInfo", models/profile/HeadsetAudioSettings.h) of the
// profile file's device section. Save writes the parts changed here under
// the kind folder's lock, keeping what another process changed meanwhile.
//
// Not thread-safe: the headset guards it with its profile lock.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include <json/value.h>

#include "models/lighting/LightRecords.h"
#include "models/profile/HeadsetAudioSettings.h"
#include "models/profile/HeadsetProfileData.h"

namespace ivra {

class HeadsetProfile {
public:
    // An empty profile path means no profile (nothing loads or saves).
    void SetPaths(std::filesystem::path profile, std::filesystem::path lightConfig, std::filesystem::path defaultData);
    const std::filesystem::path& ProfilePath() const { return data_.ProfilePath(); }

    // Reads the device section (made from the default data when the file
    // has none) and the recorded effects' list. False when there is none.
    bool Load();
    // The factory section in place of the profile's, in memory only.
    void LoadDefaults(const Json::Value& section);
    bool Loaded() const { return loaded_; }

    LightInfo Light() const;
    std::vector<LightInfo> PerLedLights(size_t positions) const;
    HeadsetAudioSettings Audio() const;
    const Json::Value& Section() const { return data_.DeviceSection(); }
    const Json::Value& LightConfig() const { return data_.LightConfig(); }

    // Changes in memory; false without a loaded profile.
    bool SetLight(const LightInfo& record);
    bool ChangeSection(const std::function<void(Json::Value&)>& change);
    // The section as it was before the last changes were saved (a failed
    // save puts it back).
    void RestoreSection(const Json::Value& section);

    // False when nothing is loaded, there is no file or the write failed.
    bool Save();

private:
    HeadsetProfileData data_;
    bool loaded_ = false;
};

}  // namespace ivra
