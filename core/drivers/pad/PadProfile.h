// The mouse pad's selected profile in memory: its light record
// ("LightInfo") and per-LED effect list ("LightList"), loaded from the
// profile file's device section once and changed record by record. Save
// writes the section under the kind folder's lock, keeping the members the
// pad does not change as the file holds them.
//
// Not thread-safe: the pad guards it with its profile lock.
#pragma once

#include <filesystem>
#include <vector>

#include <json/value.h>

#include "models/lighting/LightRecords.h"
#include "models/profile/BasicProfileData.h"

namespace ivra {

class PadProfile {
public:
    // The profile file, the recorded effects' list beside it and the default
    // data; an empty profile path means no profile (nothing loads or saves).
    void SetPaths(std::filesystem::path profile, std::filesystem::path lightConfig, std::filesystem::path defaultData);
    const std::filesystem::path& ProfilePath() const { return data_.ProfilePath(); }

    // Reads the device section (made from the default data when the file has
    // none) and the recorded effects' list. False when there is no section.
    bool Load();
    // The factory section in place of the profile's, in memory only.
    void LoadDefaults(const Json::Value& section);
    bool Loaded() const { return loaded_; }

    LightInfo Light() const;
    // The per-LED effect list for `leds` LEDs.
    std::vector<LightInfo> LightList(size_t leds) const;
    const Json::Value& LightConfig() const { return data_.LightConfig(); }

    // Without a loaded profile it does nothing and says false.
    bool SetLight(const LightInfo& record);
    // False when nothing is loaded, there is no file or the write failed.
    bool Save();

private:
    BasicProfileData data_;
    bool loaded_ = false;
};

}  // namespace ivra
