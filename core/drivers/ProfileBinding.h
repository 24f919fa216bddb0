// Where a device finds its data: the per-user data root and the program
// folder, the kind's folder name, and the profile its profile panel (or
// ivractl) has selected. The kinds join these to find the profile file,
// the macro list and the default data.
//
// Threads: the profile id may be set and read on any thread; the roots are
// set by the owner before the data locations are used.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "models/lighting/LightNames.h"

namespace ivra {

class ProfileBinding {
public:
    // The per-user data root ("…/Ivra Wireless Manager 1.0") and the program
    // folder.
    void SetDataRoots(std::string userDataRoot, std::string programFolder);
    void SetKindName(std::string kindName) { kindName_ = std::move(kindName); }

    // userDataRoot/kindName/, created with every missing level; empty when
    // it cannot be created.
    std::string UserDataFolder() const;
    // programFolder/DefaultData/kindName.Json
    std::string DefaultDataFile() const;
    // programFolder/DefaultData/name; empty without a program folder.
    std::string DefaultDataFolderFile(const std::string& name) const;

    void SetCurrentProfileId(const std::string& id);
    std::string CurrentProfileId() const;

    // The selected profile's files: the profile, the recorded effects' list
    // beside it ("norvo_light.config") and the kind's default data. The
    // first two are empty without a user folder or a selected profile, and
    // for an id that would leave the folder.
    struct ProfileFiles {
        std::filesystem::path profile;
        std::filesystem::path lightConfig;
        std::filesystem::path defaults;
    };
    ProfileFiles SelectedProfileFiles() const;
    // The device section of the kind's default data ("Device"[0]); null when
    // the file or the section is missing.
    Json::Value DefaultDeviceSection() const;

    // What the kind's labels name: its macros (in list order) and its model's
    // effects, the built-in ones ("default_light.json") and the user's
    // recorded ones.
    struct Names {
        std::vector<std::string> macros;
        light::LightNameLists lights;
    };
    Names LoadNames(int modelIndex) const;

private:
    std::string userDataRoot_;
    std::string programFolder_;
    std::string kindName_;
    mutable std::mutex idMutex_;
    std::string currentProfileId_;  // under idMutex_
};

}  // namespace ivra
