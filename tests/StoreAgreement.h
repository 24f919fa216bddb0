// Whether a kind's lists and files agree: every profile file and every macro
// file named by its list, every list entry with its file (a macro may have
// none: no events saved yet), each id listed once, no intent record left.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "base/AtomicFile.h"
#include "base/JsonHelpers.h"

namespace ivra::testing {

struct StoreAgreement {
    std::set<std::string> profileIds;  // listed
    std::set<std::string> macroIds;    // listed
    std::vector<std::string> problems;
    std::set<std::string> orphans;  // profile and macro files without a list entry

    bool Agrees() const { return problems.empty(); }
    std::string Describe() const {
        std::string text;
        for (const std::string& problem : problems) text += problem + "\n";
        return text;
    }
};

inline StoreAgreement CheckStoreAgreement(const std::filesystem::path& folder) {
    StoreAgreement result;
    const JsonFileRead profiles = ReadJsonFile(folder / "ProfileList.ini");
    if (profiles.state == JsonFileState::kParsed) {
        for (const Json::Value& entry : profiles.value["profilelist"]) {
            const std::string id = entry["profileUUID"].asString();
            if (!result.profileIds.insert(id).second) result.problems.push_back("profile listed twice: " + id);
            const JsonFileRead file = ReadJsonFile(folder / (id + ".Json"));
            if (file.state != JsonFileState::kParsed || file.value["profileUUID"].asString() != id) {
                result.problems.push_back("listed profile without its file: " + id);
            } else if (file.value["profilename"] != entry["profilename"]) {
                result.problems.push_back("profile " + id + " is named " + file.value["profilename"].asString() +
                                          " in its file and " + entry["profilename"].asString() + " in the list");
            }
        }
    } else if (profiles.state == JsonFileState::kUnreadable) {
        result.problems.push_back("the profile list cannot be read: " + profiles.error);
    }
    const JsonFileRead macros = ReadJsonFile(folder / "macro.config");
    if (macros.state == JsonFileState::kParsed) {
        for (const Json::Value& entry : macros.value["MacroInfo"]) {
            const std::string id = entry["Guid"].asString();
            if (!result.macroIds.insert(id).second) result.problems.push_back("macro listed twice: " + id);
        }
    } else if (macros.state == JsonFileState::kUnreadable) {
        result.problems.push_back("the macro list cannot be read: " + macros.error);
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::path& path = entry.path();
        const std::string name = path.filename().string();
        if (IsTemporaryFileName(name)) continue;  // a write a kill cut short; removed once it is stale
        if (name.ends_with(".intent")) result.problems.push_back("left behind: " + name);
        if (name.front() == '.') continue;  // the lock
        if (ReadJsonFile(path).state != JsonFileState::kParsed) result.problems.push_back("not whole: " + name);
        if (path.extension() == ".Json" && !result.profileIds.count(path.stem().string())) {
            result.orphans.insert(name);
            result.problems.push_back("profile file not in the list: " + name);
        }
        if (path.extension() == ".mac" && !result.macroIds.count(path.stem().string())) {
            result.orphans.insert(name);
            result.problems.push_back("macro file not in the list: " + name);
        }
    }
    return result;
}

}  // namespace ivra::testing
