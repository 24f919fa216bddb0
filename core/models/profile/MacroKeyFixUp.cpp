/*
 * Works out and applies the key-assignment changes that follow from deleting one macro index, both
 * on key records in memory and on profile files on disk. FixUpFor makes the single decision for
 * each assignment, keep, restore the default or lower the index, and the vector and JSON variants
 * act on it. PlanProfileFixUps walks the data folder, and for each profile file FixUpProfileText
 * turns its bytes into fixed bytes, so a caller gets a before-and-after pair per changed file and
 * writes nothing until it chooses to.
 */
#include "models/profile/MacroKeyFixUp.h"

#include <algorithm>
#include <system_error>

#include "base/JsonHelpers.h"
#include "models/profile/ProfileId.h"

namespace ivra {
namespace {

constexpr const char* kProfileExtension = ".Json";

enum class FixUp { kKeep, kRestoreDefault, kLowerIndex };

// With deletedIndex 2, a key running macro 2 gets its default back, one running macro 4 is lowered
// to 3, and one running macro 1 or a non-macro assignment is kept.
FixUp FixUpFor(Assignment current, std::size_t deletedIndex) {
    if (!IsMacroAssignment(current)) return FixUp::kKeep;
    if (current.byte1 == deletedIndex) return FixUp::kRestoreDefault;
    if (current.byte1 > deletedIndex) return FixUp::kLowerIndex;
    return FixUp::kKeep;
}

}  // namespace

bool FixUpKeysAfterMacroDeletion(std::vector<KeyRecord>& keys, std::size_t deletedIndex) {
    bool changed = false;
    for (KeyRecord& key : keys) {
        switch (FixUpFor(key.current.Bytes(), deletedIndex)) {
            case FixUp::kKeep: break;
            case FixUp::kRestoreDefault:
                key.RestoreDefault();
                changed = true;
                break;
            case FixUp::kLowerIndex:
                --key.current.byte1;
                changed = true;
                break;
        }
    }
    return changed;
}

bool FixUpKeyListAfterMacroDeletion(Json::Value& keyList, std::size_t deletedIndex) {
    if (!keyList.isArray()) return false;
    bool changed = false;
    for (Json::Value& element : keyList) {
        const std::optional<int> encoded = IntMember(element, "Assignment");
        if (!encoded) continue;
        Assignment current = IntToAssignment(*encoded);
        switch (FixUpFor(current, deletedIndex)) {
            // An unchanged element is skipped before the write below, so `changed` stays false for
            // it and its "Assignment" is never rewritten.
            case FixUp::kKeep: continue;
            case FixUp::kRestoreDefault:
                current = IntToAssignment(IntMember(element, "DefaultAssignment").value_or(0));
                break;
            case FixUp::kLowerIndex: --current.byte1; break;
        }
        element["Assignment"] = AssignmentToInt(current);
        changed = true;
    }
    return changed;
}

bool FixUpProfileText(std::string_view before, std::size_t deletedIndex, std::string& after) {
    bool parsed = false;
    Json::Value root = ParseJson(before, &parsed);
    if (!parsed || !root.isObject()) return false;
    Json::Value& devices = root["Device"];
    // Only the first "Device" entry's "KeyList" is fixed; a file of another shape counts as no
    // change.
    if (!devices.isArray() || devices.empty() || !devices[0].isObject()) return false;
    Json::Value& section = devices[0];
    if (!section.isMember("KeyList")) return false;
    if (!FixUpKeyListAfterMacroDeletion(section["KeyList"], deletedIndex)) return false;
    // The whole document is re-serialized, so the new bytes can differ from `before` in layout as
    // well as in the key values.
    after = StyledJson(root);
    return true;
}

ProfileFixUpPlan PlanProfileFixUps(const std::filesystem::path& dataFolder, std::size_t deletedIndex) {
    ProfileFixUpPlan plan;
    std::error_code ec;
    std::filesystem::directory_iterator entries(dataFolder, ec);
    if (ec) {
        plan.problems.push_back(dataFolder.string() + ": " + ec.message() + "; no profile was fixed");
        return plan;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : entries) {
        const std::filesystem::path& path = entry.path();
        // Files that do not have the profile extension, or whose stem is not a safe id, are
        // skipped silently and are not reported in `problems`.
        if (path.extension() != kProfileExtension || !IsSafeProfileId(path.stem().string())) continue;
        // Only plain files: rewriting a symbolic link would replace it.
        if (!std::filesystem::is_regular_file(entry.symlink_status(ec))) continue;
        files.push_back(path);
    }
    // Files are processed in path order rather than in the order the directory iterator returns
    // them.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
        const JsonFileRead profile = ReadJsonFile(path);
        if (profile.state != JsonFileState::kParsed || !profile.value.isObject()) {
            plan.problems.push_back((profile.error.empty() ? path.string() + ": not a profile" : profile.error) +
                                    "; its keys were left as they are");
            continue;
        }
        ProfileFixUp change;
        change.file = path;
        change.before = readjsonFile(path);
        // A profile that parses but has no macro key to change is dropped here without a notice.
        if (FixUpProfileText(change.before, deletedIndex, change.after)) plan.changes.push_back(std::move(change));
    }
    return plan;
}

}  // namespace ivra
