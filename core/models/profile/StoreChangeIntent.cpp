/*
 * Keeps a one-record journal per list kind, profile or macro, for changes that write a file and
 * then its list. WriteStoreChangeIntent stores the change and file name; StoreChangeRecord writes
 * it on construction and removes it on destruction unless Keep was called.
 * ReplayStoreChangeIntents later reads each record and settles it against the current list, as
 * read by ListOf. A create or delete whose file is unlisted removes the file, and a rename
 * rewrites the profile's name to match its list entry. A record is removed once it is settled or
 * unreadable, and kept when the list cannot be read.
 */
#include "models/profile/StoreChangeIntent.h"

#include <optional>
#include <system_error>
#include <utility>

#include <json/value.h>

#include "base/JsonHelpers.h"
#include "base/TextHelpers.h"
#include "models/profile/ProfileId.h"
#include "models/profile/ProfileList.h"

namespace ivra {
namespace {

constexpr const char* kChangeKey = "Change";
constexpr const char* kFileKey = "File";
constexpr const char* kProfileExtension = ".Json";
constexpr const char* kMacroExtension = ".mac";

struct ChangeName {
    StoreChange change;
    const char* text;
};
// The table is used both to write a record and to read one back. Text that matches no entry leaves
// the change unknown, and Replay then discards the record.
constexpr ChangeName kChangeNames[] = {
    {StoreChange::kCreate, "create"},
    {StoreChange::kDelete, "delete"},
    {StoreChange::kRename, "rename"},
};

bool IsProfileFile(const std::filesystem::path& file) {
    return file.extension() == kProfileExtension;
}

std::filesystem::path IntentFileFor(const std::filesystem::path& dataFolder, const std::filesystem::path& file) {
    // Any file name not ending in ".Json" uses the macro record.
    return dataFolder / (IsProfileFile(file) ? kProfileChangeIntentFileName : kMacroChangeIntentFileName);
}

// A file named by a record: a plain name of a profile or macro file, never a path.
bool IsStoreFileName(const std::filesystem::path& file) {
    return !file.has_parent_path() && (file.extension() == kProfileExtension || file.extension() == kMacroExtension) &&
           IsSafeProfileId(file.stem().string());
}

// The ids and names of the list that `file` belongs to; nothing when the
// list cannot tell (unreadable, or a missing profile list).
std::optional<ProfileList> ListOf(const std::filesystem::path& dataFolder, const std::filesystem::path& file) {
    ProfileList list;
    if (IsProfileFile(file)) {
        // A missing or invalid profile list gives nullopt, so Replay keeps the record.
        const JsonFileRead read = ReadJsonFile(dataFolder / "ProfileList.ini");
        std::string error;
        if (read.state != JsonFileState::kParsed || !ProfileList::FromJson(read.value, list, error))
            return std::nullopt;
        return list;
    }
    const JsonFileRead read = ReadJsonFile(dataFolder / "macro.config");
    // A missing macro.config is an empty list: every macro then counts as unlisted, so create and
    // delete records remove their file.
    if (read.state == JsonFileState::kMissing) return list;
    if (read.state != JsonFileState::kParsed || !read.value.isObject()) return std::nullopt;
    const Json::Value& macros = MemberOf(read.value, "MacroInfo");
    // An absent "MacroInfo" also gives an empty list, while any other non-array gives nullopt.
    if (!macros.isNull() && !macros.isArray()) return std::nullopt;
    for (const Json::Value& entry : macros) list.Append(StringMember(entry, "MacroName"), StringMember(entry, "Guid"));
    return list;
}

bool RemoveFile(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload does not throw. It returns false when nothing was removed, including
    // when the file was already gone.
    return std::filesystem::remove(path, ec);
}

// The profile file takes the name its list entry has.
std::string MatchListedName(const std::filesystem::path& path, const ProfileList& list, const std::string& id) {
    // Only the first entry with this id is used. An id that is not listed leaves the file alone
    // and gives no notice.
    for (size_t i = 0; i < list.Count(); ++i) {
        if (list.IdAt(i) != id) continue;
        JsonFileRead profile = ReadJsonFile(path);
        const std::string name = list.NameAt(i);
        // An unreadable profile, or one already carrying the listed name, gives an empty string
        // and no notice.
        if (profile.state != JsonFileState::kParsed || !profile.value.isObject() ||
            StringMember(profile.value, "profilename") == name) {
            return {};
        }
        profile.value["profilename"] = name;
        const FileWriteResult written = WriteJson(path, profile.value);
        return written ? "an interrupted rename was undone: " + path.filename().string() + " is named \"" +
                             PrintableText(name) + "\" again, as in the list"
                       : "an interrupted rename could not be undone: " + written.error;
    }
    return {};
}

// Finishes one record; false when it must stay for later.
bool Replay(const std::filesystem::path& dataFolder, const std::filesystem::path& intentFile,
            std::vector<std::string>& notices) {
    const JsonFileRead intent = ReadJsonFile(intentFile);
    // A missing record returns true; the caller then removes a file that is not there, which does
    // nothing.
    if (intent.state == JsonFileState::kMissing) return true;
    const std::filesystem::path file(StringMember(intent.value, kFileKey));
    const std::string changeText = StringMember(intent.value, kChangeKey);
    std::optional<StoreChange> change;
    for (const ChangeName& known : kChangeNames) {
        if (changeText == known.text) change = known.change;
    }
    // A record that can never be finished is removed with a notice rather than kept forever.
    if (intent.state != JsonFileState::kParsed || !change || !IsStoreFileName(file)) {
        notices.push_back("an unreadable change record " + intentFile.filename().string() + " was removed");
        return true;
    }
    const std::optional<ProfileList> list = ListOf(dataFolder, file);
    // Returning false keeps the record, so the next replay tries again.
    if (!list) return false;
    const std::string id = file.stem().string();
    const std::filesystem::path path = dataFolder / file;
    const bool listed = list->ContainsId(id);
    const std::string what = IsProfileFile(file) ? "profile" : "macro";
    switch (*change) {
        case StoreChange::kCreate:
            // A listed file means the create finished, so nothing is done. A notice appears only
            // when a file was actually removed.
            if (!listed && RemoveFile(path)) {
                notices.push_back("an interrupted " + what + " change was undone: " + file.string() +
                                  " was never listed and was removed");
            }
            break;
        case StoreChange::kDelete:
            if (!listed && RemoveFile(path)) {
                notices.push_back("an interrupted " + what + " deletion was completed: " + file.string() +
                                  " was removed");
            }
            break;
        case StoreChange::kRename:
            if (const std::string notice = MatchListedName(path, *list, id); !notice.empty()) {
                notices.push_back(notice);
            }
            break;
    }
    return true;
}

}  // namespace

FileWriteResult WriteStoreChangeIntent(const std::filesystem::path& dataFolder, StoreChange change,
                                       const std::string& file) {
    Json::Value root(Json::objectValue);
    for (const ChangeName& known : kChangeNames) {
        // Every StoreChange value has an entry, so "Change" is always set.
        if (known.change == change) root[kChangeKey] = known.text;
    }
    root[kFileKey] = file;
    return WriteJson(IntentFileFor(dataFolder, file), root);
}

void RemoveStoreChangeIntent(const std::filesystem::path& dataFolder, const std::string& file) {
    RemoveFile(IntentFileFor(dataFolder, file));
}

StoreChangeRecord::StoreChangeRecord(std::filesystem::path dataFolder, StoreChange change, std::string file)
    : dataFolder_(std::move(dataFolder)), file_(std::move(file)) {
    // The outcome is kept for Written(); the constructor does not throw on failure.
    written_ = WriteStoreChangeIntent(dataFolder_, change, file_);
}

StoreChangeRecord::~StoreChangeRecord() {
    // A record this object failed to write is left alone, because the file at that name may belong
    // to another change.
    if (written_ && !kept_) RemoveStoreChangeIntent(dataFolder_, file_);
}

std::vector<std::string> ReplayStoreChangeIntents(const std::filesystem::path& dataFolder) {
    std::vector<std::string> notices;
    // The profile record is handled before the macro record. Keeping one does not stop the other
    // from being settled and removed.
    for (const char* name : {kProfileChangeIntentFileName, kMacroChangeIntentFileName}) {
        const std::filesystem::path intentFile = dataFolder / name;
        if (Replay(dataFolder, intentFile, notices)) RemoveFile(intentFile);
    }
    return notices;
}

}  // namespace ivra
