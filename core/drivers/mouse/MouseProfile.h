// The mouse's selected profile in memory, as the typed settings model:
// loaded from the profile file's device section once, read from the model,
// and changed part by part. Each change sets its part of the model and the
// same part of the device section (the members the model does not know
// stay as the file had them); Save writes the file under the kind folder's
// lock. The settings record is built from the model, never from the file.
//
// A profile whose key list has fewer than the ten buttons gets the missing
// buttons with their factory assignment (current and default), so every
// button has a record to show and upload.
//
// Not thread-safe: the mouse guards it with its profile lock.
#pragma once

#include <filesystem>
#include <vector>

#include <json/value.h>

#include "models/keys/Assignment.h"
#include "models/profile/MouseProfileData.h"
#include "models/profile/MouseSettings.h"

namespace ivra {

class MouseProfile {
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

    const MouseSettings& Settings() const { return settings_; }
    const Json::Value& LightConfig() const { return data_.LightConfig(); }

    // Changes; without a loaded profile they do nothing and say false.
    bool SetLight(const LightInfo& record);
    bool SetStages(const std::vector<DpiStage>& stages);
    bool SetCurrentStage(int stage);
    bool SetPointer(const MousePointerSettings& pointer);
    // False also for a button outside the key list.
    bool SetKeyAssignment(size_t button, Assignment assignment);
    bool SetKeyList(const std::vector<KeyRecord>& keys);

    // Writes the parts changed here since the last load or save, keeping the
    // parts another process changed meanwhile (the model then takes them
    // in); false when nothing is loaded, there is no file or the write failed.
    bool Save();

private:
    Json::Value* Section();
    void TakeSection(const Json::Value& section);

    MouseProfileData data_;
    MouseSettings settings_;
    bool loaded_ = false;
};

}  // namespace ivra
