/*
 * Joins the data roots and kind name into the device's folders and files, and reads names and
 * defaults from them. UserDataFolder creates the folder on every call, so each caller of it may
 * touch the file system. The profile id is the only value under a mutex; the roots and kind name
 * are read unguarded.
 */
#include "drivers/ProfileBinding.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/JsonHelpers.h"
#include "models/profile/MacroList.h"

namespace ivra {
namespace {

constexpr const char* kRecordedConfigName = "norvo_light.config";
constexpr const char* kDefaultLightName = "default_light.json";

}  // namespace

void ProfileBinding::SetDataRoots(std::string userDataRoot, std::string programFolder) {
    userDataRoot_ = std::move(userDataRoot);
    programFolder_ = std::move(programFolder);
}

std::string ProfileBinding::UserDataFolder() const {
    if (userDataRoot_.empty() || kindName_.empty()) return {};
    const std::filesystem::path folder = std::filesystem::path(userDataRoot_) / kindName_;
    std::error_code error;
    // The error-code overload reports failure instead of throwing.
    std::filesystem::create_directories(folder, error);
    // Also rejects a path that exists but is not a directory; the returned folder ends with a
    // slash.
    if (error || !std::filesystem::is_directory(folder, error)) return {};
    return folder.string() + "/";
}

std::string ProfileBinding::DefaultDataFile() const {
    if (programFolder_.empty() || kindName_.empty()) return {};
    // Unlike UserDataFolder, nothing is created here.
    return (std::filesystem::path(programFolder_) / "DefaultData" / (kindName_ + ".Json")).string();
}

std::string ProfileBinding::DefaultDataFolderFile(const std::string& name) const {
    if (programFolder_.empty()) return {};
    return (std::filesystem::path(programFolder_) / "DefaultData" / name).string();
}

void ProfileBinding::SetCurrentProfileId(const std::string& id) {
    std::lock_guard<std::mutex> lock(idMutex_);
    currentProfileId_ = id;
}

std::string ProfileBinding::CurrentProfileId() const {
    std::lock_guard<std::mutex> lock(idMutex_);
    return currentProfileId_;
}

ProfileBinding::ProfileFiles ProfileBinding::SelectedProfileFiles() const {
    ProfileFiles files;
    files.defaults = DefaultDataFile();
    const std::string folder = UserDataFolder();
    const std::string id = CurrentProfileId();
    // An id containing '/' or equal to ".." leaves profile and lightConfig empty; defaults is
    // still filled.
    if (folder.empty() || id.empty() || id.find('/') != std::string::npos || id == "..") return files;
    files.profile = std::filesystem::path(folder) / (id + ".Json");
    files.lightConfig = std::filesystem::path(folder) / kRecordedConfigName;
    return files;
}

Json::Value ProfileBinding::DefaultDeviceSection() const {
    const Json::Value defaults = ReadJson(DefaultDataFile());
    const Json::Value& devices = MemberOf(defaults, "Device");
    // Only the first "Device" entry is used, and only when it is an object.
    if (!devices.isArray() || devices.empty() || !devices[0].isObject()) return Json::Value();
    return devices[0];
}

ProfileBinding::Names ProfileBinding::LoadNames(int modelIndex) const {
    Names names;
    const std::string folder = UserDataFolder();
    if (!folder.empty()) {
        MacroList macros(folder);
        // Macro names stay empty when the list fails to load.
        if (macros.Load()) names.macros = macros.Names();
    }
    // Without a user folder the recorded effects' path is passed empty, so only the built-in names
    // file is given.
    names.lights = light::LoadLightNames(
        DefaultDataFolderFile(kDefaultLightName),
        folder.empty() ? std::filesystem::path() : std::filesystem::path(folder) / kRecordedConfigName, modelIndex);
    return names;
}

}  // namespace ivra
