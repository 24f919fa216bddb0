/*
 * Keeps a data folder's profile files and its list file in step, and tracks the current profile by
 * both index and id. Each changing operation follows one order. It takes a change lock and reads
 * the list fresh from disk, refusing when the list is missing, empty or unreadable. It adopts that
 * list to find the current profile again, then writes profile files before the list. A
 * store-change intent record covers the window in which a crash could leave them disagreeing.
 * Loading tries a read-only path first and only under a change lock moves files aside, rebuilds or
 * repairs. Messages for the user collect in notices_ until TakeNotices drains them.
 */
#include "models/profile/ProfileStore.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "base/AtomicFile.h"
#include "base/JsonHelpers.h"
#include "base/MoveAside.h"
#include "models/profile/ProfileId.h"
#include "models/profile/StoreChangeIntent.h"
#include "base/TextHelpers.h"

namespace ivra {
namespace {

// A program's name as the list reads it back: without spaces and tabs around.
std::string TrimmedProgramName(const std::string& name) {
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

// The same keys ProfileList writes into each entry; every profile file carries its own copy of
// both.
constexpr const char* kNameKey = "profilename";
constexpr const char* kIdKey = "profileUUID";

// An imported file must be an object carrying both keys as text.
bool HasProfileKeys(const Json::Value& value) {
    return value.isObject() && MemberOf(value, kNameKey).isString() && MemberOf(value, kIdKey).isString();
}

// Overwrites both keys, so a copied, imported or default value carries the new profile's name and
// id rather than its source's.
void SetProfileKeys(Json::Value& value, const std::string& name, const std::string& id) {
    value[kNameKey] = name;
    value[kIdKey] = id;
}

// The headset's named equaliser presets, which a reset keeps.
void KeepEqualiserPresets(const Json::Value& from, Json::Value& to) {
    // Only the first "Device" element is looked at on either side. When the new value has no
    // object there, nothing is carried. A key the old file lacks leaves the default's value in
    // place.
    const Json::Value& oldSection = ElementOf(MemberOf(from, "Device"), 0);
    Json::Value& devices = to["Device"];
    if (!devices.isArray() || devices.empty() || !devices[0].isObject()) return;
    for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
        const Json::Value& kept = MemberOf(oldSection, key);
        if (!kept.isNull()) devices[0][key] = kept;
    }
}

}  // namespace

ProfileStore::ProfileStore(ProfileStoreSetup setup) : setup_(std::move(setup)) {}

std::filesystem::path ProfileStore::ListFile() const {
    return setup_.dataFolder / kListFileName;
}

std::filesystem::path ProfileStore::ProfileFile(const std::string& id) const {
    // An id that fails IsSafeProfileId gives an empty path, which callers treat as "no file".
    if (!IsSafeProfileId(id)) return {};
    return setup_.dataFolder / (id + kProfileExtension);
}

std::filesystem::path ProfileStore::CurrentProfileFile() const {
    return currentProfileId_.empty() ? std::filesystem::path() : ProfileFile(currentProfileId_);
}

std::vector<std::string> ProfileStore::TakeNotices() {
    // Leaves the list empty, so each notice is handed out once.
    return std::exchange(notices_, {});
}

// There are three outcomes. A missing file is one. Bad JSON, or a list FromJson rejects, is
// unreadable with `error` filled. Anything else is ok.
ProfileStore::ListRead ProfileStore::ReadList(ProfileList& list, std::string& error) const {
    JsonFileRead read = ReadJsonFile(ListFile());
    if (read.state == JsonFileState::kMissing) return ListRead::kMissing;
    if (read.state == JsonFileState::kUnreadable) {
        error = read.error;
        return ListRead::kUnreadable;
    }
    if (!ProfileList::FromJson(read.value, list, error)) return ListRead::kUnreadable;
    return ListRead::kOk;
}

ProfileStoreResult ProfileStore::ReadListForChange(ProfileList& list) const {
    std::string error;
    switch (ReadList(list, error)) {
        case ListRead::kOk:
            // An empty list is refused here rather than rebuilt; only LoadProfileList rebuilds.
            if (list.Count() == 0) {
                return ProfileStoreResult::Refused("the profile list is empty; load it again");
            }
            return ProfileStoreResult::Done();
        case ListRead::kMissing:
            return ProfileStoreResult::Refused("the profile list " + ListFile().string() + " is gone; load it again");
        case ListRead::kUnreadable: break;
    }
    return ProfileStoreResult::Refused("the profile list cannot be read (" + error + "); nothing was changed");
}

ProfileStoreResult ProfileStore::WriteList(const ProfileList& list) {
    const FileWriteResult written = WriteJson(ListFile(), list.Root());
    if (!written) return ProfileStoreResult::Refused(written.error);
    // The list is adopted only after the write succeeds, so a failed write leaves the cached names
    // and current profile as they were.
    Adopt(list);
    return ProfileStoreResult::Done();
}

ProfileStoreResult ProfileStore::WriteProfileFile(const std::string& id, const Json::Value& value) {
    const std::filesystem::path path = ProfileFile(id);
    if (path.empty()) return ProfileStoreResult::Refused("\"" + id + "\" cannot name a profile file");
    const FileWriteResult written = WriteJson(path, value);
    if (!written) return ProfileStoreResult::Refused(written.error);
    return ProfileStoreResult::Done();
}

// Tries three things in order: keep the index when it still holds the current id; otherwise find
// that id elsewhere; otherwise clamp the index. Example: current index 2 with id X. If X now sits
// at 0, the index becomes 0. If X is gone from a 2-entry list, the index becomes min(2, 1) = 1 and
// the id becomes entry 1's, or empty when that id is unsafe.
void ProfileStore::Adopt(const ProfileList& list) {
    listRoot_ = list;
    names_ = list.Names();
    const auto count = static_cast<int>(names_.size());
    if (currentIndex_ >= 0 && currentIndex_ < count &&
        list.IdAt(static_cast<size_t>(currentIndex_)) == currentProfileId_) {
        return;
    }
    // The list changed under the panel: follow the current profile by its id.
    for (int i = 0; i < count; ++i) {
        if (!currentProfileId_.empty() && list.IdAt(static_cast<size_t>(i)) == currentProfileId_) {
            currentIndex_ = i;
            return;
        }
    }
    // No current profile (-1) stays that way.
    if (currentIndex_ < 0) return;
    currentIndex_ = count == 0 ? -1 : std::min(currentIndex_, count - 1);
    const std::string id = currentIndex_ < 0 ? std::string() : list.IdAt(static_cast<size_t>(currentIndex_));
    currentProfileId_ = IsSafeProfileId(id) ? id : std::string();
}

ProfileStoreResult ProfileStore::CheckCurrent(const ProfileList& list, std::string& id) const {
    if (currentIndex_ < 0 || static_cast<size_t>(currentIndex_) >= list.Count()) {
        return ProfileStoreResult::Refused("no profile is selected");
    }
    // `id` is filled even when the call then refuses it as unusable.
    id = list.IdAt(static_cast<size_t>(currentIndex_));
    if (!IsSafeProfileId(id)) {
        return ProfileStoreResult::Refused("the profile \"" + list.NameAt(static_cast<size_t>(currentIndex_)) +
                                           "\" has no usable file id");
    }
    return ProfileStoreResult::Done();
}

ProfileStoreResult ProfileStore::Lock(FolderLock& lock) {
    // The lock's notices are kept even when locking failed.
    for (std::string& notice : lock.TakeNotices()) notices_.push_back(std::move(notice));
    if (!lock) return ProfileStoreResult::Refused(lock.Error());
    return ProfileStoreResult::Done();
}

ProfileStoreResult ProfileStore::CheckName(std::string& name) const {
    // Invalid UTF-8 is repaired in the caller's string, and control characters are then refused.
    name = ToValidUtf8(name);
    if (HasControlCharacters(name)) {
        return ProfileStoreResult::Refused("the name \"" + PrintableText(name) +
                                           "\" holds control characters (line ends, tabs or escapes)");
    }
    return ProfileStoreResult::Done();
}

// Returns the new id, or "" with `result` refused. On success the intent record stays;
// ListNewProfile or the loader removes it once the list names the file.
std::string ProfileStore::CreateProfileFile(Json::Value value, const std::string& name, const ProfileList& list,
                                            ProfileStoreResult& result) {
    auto moment = std::chrono::system_clock::now();
    // Ids are times; one that another process took (file or list entry)
    // moves on by a millisecond, a bounded number of times.
    for (int attempt = 0; attempt < 100000; ++attempt, moment += std::chrono::milliseconds(1)) {
        const std::string id = MakeUniqueProfileId(
            setup_.dataFolder, [&list](const std::string& taken) { return list.ContainsId(taken); }, moment);
        SetProfileKeys(value, name, id);
        // The record first: a process killed before the list names the new
        // file leaves it to the next change to remove.
        const std::string fileName = id + kProfileExtension;
        if (const FileWriteResult recorded = WriteStoreChangeIntent(setup_.dataFolder, StoreChange::kCreate, fileName);
            !recorded) {
            result = ProfileStoreResult::Refused(recorded.error + "; nothing was changed");
            return {};
        }
        // The file is created exclusively. When another process made the same name in between,
        // `exists` is set, the record is dropped and the loop tries a later id.
        const FileWriteResult created = CreateFileExclusively(ProfileFile(id), StyledJson(value));
        if (created) {
            result = ProfileStoreResult::Done();
            return id;
        }
        RemoveStoreChangeIntent(setup_.dataFolder, fileName);
        // Any other failure, such as no permission or a full disk, ends the attempts.
        if (!created.exists) {
            result = ProfileStoreResult::Refused(created.error);
            return {};
        }
        // Jump past the id that was taken.
        while (FormatProfileId(moment) != id) moment += std::chrono::milliseconds(1);
    }
    result = ProfileStoreResult::Refused("no free profile id was found in " + setup_.dataFolder.string());
    return {};
}

ProfileStoreResult ProfileStore::ListNewProfile(ProfileList& list, const std::string& name, const std::string& id) {
    list.Append(name, id);
    // On success WriteList adopts the list containing the new entry.
    ProfileStoreResult written = WriteList(list);
    if (!written) {
        // Never listed: the new file goes again.
        std::error_code ec;
        std::filesystem::remove(ProfileFile(id), ec);
    }
    // Removed in both outcomes, since the file is now either listed or deleted.
    RemoveStoreChangeIntent(setup_.dataFolder, id + kProfileExtension);
    return written;
}

bool ProfileStore::NameTaken(const std::string& name, int exceptIndex) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        // Compares with the last adopted names, case-insensitively. exceptIndex lets a rename keep
        // its own name in another case.
        if (static_cast<int>(i) != exceptIndex && EqualsIgnoringCase(names_[i], name)) return true;
    }
    return false;
}

ProfileStoreResult ProfileStore::RebuildList(ProfileList& list) {
    // Starts from an empty list, so entries of an unreadable list are not kept.
    list = ProfileList();
    // Profile files whose own id matches their file name are taken back in
    // order of creation, so no profile is lost with its list.
    std::vector<std::pair<std::string, std::string>> found;  // id, name
    std::error_code ec;
    // A directory error ends the scan, keeping what was found so far.
    for (std::filesystem::directory_iterator it(setup_.dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() != kProfileExtension) continue;
        const std::string id = path.stem().string();
        if (!IsSafeProfileId(id)) continue;
        const JsonFileRead read = ReadJsonFile(path);
        // A file is taken back only when it parses and its own "profileUUID" equals its file name.
        if (read.state != JsonFileState::kParsed || StringMember(read.value, kIdKey) != id) continue;
        std::string name = ToValidUtf8(StringMember(read.value, kNameKey));
        if (HasControlCharacters(name)) name = PrintableText(name);
        // A blank name falls back to the id, so no entry is listed without a name.
        found.emplace_back(id, IsBlank(name) ? id : name);
    }
    // Pairs sort by id first; the name only breaks ties.
    std::sort(found.begin(), found.end());
    for (const auto& [id, name] : found) list.Append(name, id);
    if (!found.empty()) {
        notices_.push_back("the profile list was rebuilt from " + std::to_string(found.size()) + " profile file(s)");
        return ProfileStoreResult::Done();
    }

    // No profile file qualified: a first profile is made from the default data, or from an empty
    // object.
    Json::Value value = ReadJson(setup_.defaultDataFile);
    if (!value.isObject()) {
        notices_.push_back("the default data file " + setup_.defaultDataFile.string() +
                           " cannot be read; the first profile starts without settings");
        value = Json::Value(Json::objectValue);
    }
    ProfileStoreResult created;
    const std::string id = CreateProfileFile(value, "profile1", list, created);
    if (!created) return created;
    list.Append("profile1", id);
    return ProfileStoreResult::Done();
}

// Takes only a read lock. Returns false, not an error, whenever something would need writing. That
// covers a missing, unreadable or empty list, and a selected file that is unreadable or not an
// object. A missing selected file passes.
bool ProfileStore::LoadWithoutChange() {
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kRead, setup_.lockWait);
    if (!lock) return false;
    ProfileList list;
    std::string error;
    if (ReadList(list, error) != ListRead::kOk || list.Count() == 0) return false;
    const int selected = list.Selected();
    const std::string id = list.IdAt(static_cast<size_t>(selected));
    if (IsSafeProfileId(id)) {
        // An unreadable selected profile needs the repair below.
        const JsonFileRead profile = ReadJsonFile(ProfileFile(id));
        if (profile.state == JsonFileState::kUnreadable ||
            (profile.state == JsonFileState::kParsed && !profile.value.isObject())) {
            return false;
        }
    } else {
        notices_.push_back("the profile \"" + list.NameAt(static_cast<size_t>(selected)) + "\" has no usable file id");
    }
    // Index and id are set before Adopt, so Adopt finds them matching and keeps them.
    currentIndex_ = selected;
    currentProfileId_ = IsSafeProfileId(id) ? id : std::string();
    Adopt(list);
    return true;
}

// Only the selected profile is checked, and a missing file is left missing. The unreadable file is
// moved aside before defaults are written, so its bytes survive. When the defaults cannot be read
// or the move fails, it is left as it is.
void ProfileStore::RepairSelectedProfile(const ProfileList& list) {
    const int selected = list.Selected();
    if (selected < 0) return;
    const std::string id = list.IdAt(static_cast<size_t>(selected));
    const std::filesystem::path file = ProfileFile(id);
    if (file.empty()) return;
    const JsonFileRead profile = ReadJsonFile(file);
    const bool unreadable = profile.state == JsonFileState::kUnreadable ||
                            (profile.state == JsonFileState::kParsed && !profile.value.isObject());
    if (!unreadable) return;
    const std::string name = list.NameAt(static_cast<size_t>(selected));
    const std::string why = profile.error.empty() ? file.string() + ": not a profile object" : profile.error;
    Json::Value value = ReadJson(setup_.defaultDataFile);
    if (!value.isObject()) {
        notices_.push_back("the profile \"" + name + "\" cannot be read (" + why +
                           ") and the default data cannot be read either; it was left as it is");
        return;
    }
    std::string error;
    const std::filesystem::path kept = MoveFileAside(file, error);
    if (kept.empty()) {
        notices_.push_back("the profile \"" + name + "\" cannot be read (" + why + ") and could not be kept aside (" +
                           error + "); it was left as it is");
        return;
    }
    SetProfileKeys(value, name, id);
    const FileWriteResult written = WriteJson(file, value);
    notices_.push_back("the profile \"" + name + "\" could not be read (" + why + "); it was kept as " + kept.string() +
                       (written ? " and replaced by the factory settings"
                                : " but the factory settings could not be written (" + written.error + ")"));
}

ProfileStoreResult ProfileStore::LoadProfileList() {
    // Reset first, so a failed load leaves no current profile.
    currentIndex_ = -1;
    currentProfileId_.clear();
    // The common case: a good list and a readable selected profile are
    // taken as they are, without writing anything.
    if (LoadWithoutChange()) return ProfileStoreResult::Done();

    // Second attempt under a change lock. The list is read again because another process may have
    // changed it between the two locks.
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return locked;
    ProfileList list;
    std::string error;
    const ListRead state = ReadList(list, error);
    if (state == ListRead::kUnreadable) {
        std::string moveError;
        // The unreadable list is moved aside first, so the rebuilt list does not overwrite it.
        const std::filesystem::path kept = MoveFileAside(ListFile(), moveError);
        if (kept.empty()) {
            return ProfileStoreResult::Refused("the profile list cannot be read (" + error +
                                               ") and could not be kept aside (" + moveError +
                                               "); nothing was changed");
        }
        notices_.push_back("the profile list could not be read (" + error + "); it was kept as " + kept.string());
    }
    // A missing, unreadable or empty list is rebuilt and written with selection 0.
    if (state != ListRead::kOk || list.Count() == 0) {
        if (ProfileStoreResult rebuilt = RebuildList(list); !rebuilt) return rebuilt;
        list.SetSelected(0);
        if (ProfileStoreResult written = WriteList(list); !written) return written;
        // Every profile file is listed now, a first profile made for an empty folder too.
        RemoveStoreChangeIntent(setup_.dataFolder, list.IdAt(0) + kProfileExtension);
    }
    // Repair runs for both a kept and a rebuilt list.
    RepairSelectedProfile(list);
    const int selected = list.Selected();
    const std::string id = list.IdAt(static_cast<size_t>(selected));
    if (!IsSafeProfileId(id)) {
        notices_.push_back("the profile \"" + list.NameAt(static_cast<size_t>(selected)) + "\" has no usable file id");
    }
    currentIndex_ = selected;
    currentProfileId_ = IsSafeProfileId(id) ? id : std::string();
    Adopt(list);
    return ProfileStoreResult::Done();
}

ProfileStoreResult ProfileStore::ReloadList() {
    // A read lock suffices because nothing is written; a missing or empty list is refused.
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kRead, setup_.lockWait);
    if (!lock) return ProfileStoreResult::Refused(lock.Error());
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    const std::string before = currentProfileId_;
    Adopt(list);
    // Adopt keeps the current profile while its id is listed. When Adopt had to change the id, or
    // there is no current index, the list's own selection is taken instead.
    if (currentProfileId_ != before || currentIndex_ < 0) {
        // The current profile is gone: take the one the list has selected.
        const int selected = list.Selected();
        const std::string id = list.IdAt(static_cast<size_t>(selected));
        currentIndex_ = selected;
        currentProfileId_ = IsSafeProfileId(id) ? id : std::string();
    }
    return ProfileStoreResult::Done();
}

ProfileStoreResult ProfileStore::SelectProfile(int index) {
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return locked;
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    if (index < 0 || static_cast<size_t>(index) >= list.Count()) {
        // Indexes are 0-based and messages 1-based: index 3 in a list of 2 reports "there is no
        // profile number 4".
        return ProfileStoreResult::Refused("there is no profile number " + std::to_string(index + 1));
    }
    list.SetSelected(index);
    const std::string id = list.IdAt(static_cast<size_t>(index));
    if (!IsSafeProfileId(id)) {
        notices_.push_back("the profile \"" + list.NameAt(static_cast<size_t>(index)) + "\" has no usable file id");
    }
    // Set before WriteList, so its Adopt finds index and id matching and keeps them.
    currentIndex_ = index;
    currentProfileId_ = IsSafeProfileId(id) ? id : std::string();
    return WriteList(list);
}

ProfileStoreResult ProfileStore::ChangeLinksOf(int index,
                                               const std::function<ProfileStoreResult(ProfileList&, size_t)>& change) {
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return locked;
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    Adopt(list);
    if (index < 0 || static_cast<size_t>(index) >= list.Count()) {
        return ProfileStoreResult::Refused("there is no profile number " + std::to_string(index + 1));
    }
    const Json::Value before = list.Root();
    if (ProfileStoreResult changed = change(list, static_cast<size_t>(index)); !changed) return changed;
    // A link that was there already: nothing to write.
    if (list.Root() == before) return ProfileStoreResult::Done();
    return WriteList(list);
}

ProfileStoreResult ProfileStore::LinkProgram(int index, const std::string& program) {
    // Stored names are read back trimmed: the checks below compare the name
    // as it will be read, so " game.exe" is the same program as "game.exe".
    const std::string name = TrimmedProgramName(program);
    if (const std::string problem = ProfileList::ProgramNameProblem(name); !problem.empty()) {
        return ProfileStoreResult::Refused(problem);
    }
    // A program linked to another profile is refused. One already linked to this profile returns
    // Done, and ChangeLinksOf then finds no change and writes nothing.
    return ChangeLinksOf(index, [&](ProfileList& list, size_t profile) {
        for (size_t i = 0; i < list.Count(); ++i) {
            for (const std::string& linked : list.LinkedProgramsAt(i)) {
                if (!EqualsIgnoringCase(linked, name)) continue;
                if (i == profile) return ProfileStoreResult::Done();
                return ProfileStoreResult::Refused("\"" + PrintableText(name) +
                                                   "\" is already linked to the profile \"" +
                                                   PrintableText(list.NameAt(i)) + "\"");
            }
        }
        std::vector<std::string> programs = list.LinkedProgramsAt(profile);
        programs.push_back(name);
        list.SetLinkedProgramsAt(profile, programs);
        return ProfileStoreResult::Done();
    });
}

ProfileStoreResult ProfileStore::UnlinkProgram(int index, const std::string& program) {
    const std::string name = TrimmedProgramName(program);
    // Only an empty name means every link: a blank one names no program.
    if (name.empty() && !program.empty()) return ProfileStoreResult::Refused(ProfileList::ProgramNameProblem(name));
    return ChangeLinksOf(index, [&](ProfileList& list, size_t profile) {
        std::vector<std::string> programs = list.LinkedProgramsAt(profile);
        const size_t before = programs.size();
        std::erase_if(programs,
                      [&](const std::string& linked) { return name.empty() || EqualsIgnoringCase(linked, name); });
        // Nothing removed means the link was not there, which is reported rather than silently
        // accepted.
        if (programs.size() == before) {
            return ProfileStoreResult::Refused(
                "the profile \"" + PrintableText(list.NameAt(profile)) + "\" is not linked to " +
                (name.empty() ? std::string("any program") : "\"" + PrintableText(name) + "\""));
        }
        list.SetLinkedProgramsAt(profile, programs);
        return ProfileStoreResult::Done();
    });
}

ProfileStoreResult ProfileStore::AddProfile() {
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return locked;
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    Adopt(list);
    // Counts the freshly adopted list.
    if (names_.size() >= kMaxProfilesByAdd) {
        return ProfileStoreResult::Refused("there are already " + std::to_string(names_.size()) +
                                           " profiles; \"add\" makes at most " + std::to_string(kMaxProfilesByAdd));
    }
    std::string name;
    // The first free "profileN", compared case-insensitively: with profile1 and profile3 listed,
    // "profile2" is chosen.
    for (int n = 1;; ++n) {
        name = "profile" + std::to_string(n);
        if (!NameTaken(name)) break;
    }
    Json::Value value = ReadJson(setup_.defaultDataFile);
    if (!value.isObject()) {
        return ProfileStoreResult::Refused("the default data file " + setup_.defaultDataFile.string() +
                                           " cannot be read; nothing was changed");
    }
    // The file first: a crash in between leaves an unlisted file (never a
    // listed profile without its file), which the next change removes.
    ProfileStoreResult created;
    const std::string id = CreateProfileFile(value, name, list, created);
    if (!created) return created;
    // The index the new entry will take: with 3 profiles it is 3.
    list.SetSelected(static_cast<int>(list.Count()));
    return ListNewProfile(list, name, id);
}

ProfileStoreResult ProfileStore::DeleteProfile() {
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return locked;
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    Adopt(list);
    if (currentIndex_ < 0 || static_cast<size_t>(currentIndex_) >= list.Count()) {
        return ProfileStoreResult::Refused("no profile is selected");
    }
    if (list.Count() <= 1) return ProfileStoreResult::Refused("the last profile cannot be deleted");
    const auto removed = static_cast<size_t>(currentIndex_);
    // The entry before the removed one is selected, or the first when index 0 is removed. Deleting
    // index 2 of 4 selects 1; deleting 0 selects 0, the former entry 1.
    const int newSelection = currentIndex_ == 0 ? 0 : currentIndex_ - 1;
    const std::string id = list.IdAt(removed);
    list.RemoveAt(removed);
    list.SetSelected(newSelection);
    currentIndex_ = newSelection;
    currentProfileId_ = list.IdAt(static_cast<size_t>(newSelection));
    if (!IsSafeProfileId(currentProfileId_)) currentProfileId_.clear();
    // The file goes only after the list no longer names it, and never while
    // another entry still uses the same id; the record lets the next change
    // remove it when this process dies in between.
    const std::filesystem::path file = ProfileFile(id);
    // An unsafe id has no file to remove, so only the list is written.
    if (file.empty()) return WriteList(list);
    const StoreChangeRecord record(setup_.dataFolder, StoreChange::kDelete, file.filename().string());
    // Without the record nothing is changed: the list is not written.
    if (!record.Written()) return ProfileStoreResult::Refused(record.Written().error + "; the profile was not deleted");
    if (ProfileStoreResult written = WriteList(list); !written) return written;
    if (!list.ContainsId(id)) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    return ProfileStoreResult::Done();
}

ProfileStoreResult ProfileStore::CopyProfile() {
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return locked;
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    Adopt(list);
    std::string sourceId;
    if (ProfileStoreResult current = CheckCurrent(list, sourceId); !current) return current;
    // The source must parse as an object; copying never falls back to defaults.
    JsonFileRead source = ReadJsonFile(ProfileFile(sourceId));
    if (source.state != JsonFileState::kParsed || !source.value.isObject()) {
        return ProfileStoreResult::Refused("the profile file " + ProfileFile(sourceId).string() +
                                           " cannot be read; nothing was copied");
    }
    // " copy" is appended until the name is free: with "a copy" taken, "a" becomes "a copy copy".
    // The list's selection is not moved to the copy.
    std::string name = names_[static_cast<size_t>(currentIndex_)] + " copy";
    while (NameTaken(name)) name += " copy";
    ProfileStoreResult created;
    const std::string id = CreateProfileFile(source.value, name, list, created);
    if (!created) return created;
    return ListNewProfile(list, name, id);
}

ProfileStoreResult ProfileStore::ImportProfile(const std::filesystem::path& file) {
    // The file is read and checked before locking, so a bad import file never waits for the lock.
    JsonFileRead imported = ReadJsonFile(file);
    if (imported.state == JsonFileState::kMissing) {
        return ProfileStoreResult::Refused(file.string() + " does not exist");
    }
    if (imported.state != JsonFileState::kParsed) return ProfileStoreResult::Refused(imported.error);
    if (!HasProfileKeys(imported.value)) {
        return ProfileStoreResult::Refused(file.string() + " is not a profile (it needs \"profilename\" and "
                                                           "\"profileUUID\" as text)");
    }
    std::string name = StringMember(imported.value, kNameKey);
    if (ProfileStoreResult checked = CheckName(name); !checked) {
        return ProfileStoreResult::Refused(file.string() + ": " + checked.reason);
    }
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return locked;
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    Adopt(list);
    // Suffixes accumulate: with "x" and "x(1)" taken, "x" becomes "x(1)(2)". The imported id is
    // dropped, since CreateProfileFile sets a new one.
    for (int n = 1; NameTaken(name); ++n) name += "(" + std::to_string(n) + ")";
    ProfileStoreResult created;
    const std::string id = CreateProfileFile(imported.value, name, list, created);
    if (!created) return created;
    return ListNewProfile(list, name, id);
}

ProfileStoreResult ProfileStore::ExportProfile(const std::filesystem::path& file) {
    // Reading only: works on a read-only or full data folder.
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kRead, setup_.lockWait);
    if (!lock) return ProfileStoreResult::Refused(lock.Error());
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    Adopt(list);
    std::string id;
    if (ProfileStoreResult current = CheckCurrent(list, id); !current) return current;
    JsonFileRead source = ReadJsonFile(ProfileFile(id));
    // Only parsing is required here, not an object root; the file is written out as styled JSON.
    if (source.state != JsonFileState::kParsed) {
        return ProfileStoreResult::Refused("the profile file " + ProfileFile(id).string() +
                                           " cannot be read; nothing was exported");
    }
    const FileWriteResult written = WriteExportFile(file, StyledJson(source.value));
    if (!written) return ProfileStoreResult::Refused(written.error);
    return ProfileStoreResult::Done();
}

ProfileStoreResult ProfileStore::ResetProfile() {
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return locked;
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) return read;
    Adopt(list);
    std::string id;
    if (ProfileStoreResult current = CheckCurrent(list, id); !current) return current;
    Json::Value value = ReadJson(setup_.defaultDataFile);
    if (!value.isObject()) {
        return ProfileStoreResult::Refused("the default data file " + setup_.defaultDataFile.string() +
                                           " cannot be read; the profile was not reset");
    }
    // The reset keeps the profile's name and id, so the list needs no write.
    SetProfileKeys(value, list.NameAt(static_cast<size_t>(currentIndex_)), id);
    if (setup_.keepEqualiserPresets) KeepEqualiserPresets(ReadJson(ProfileFile(id)), value);
    return WriteProfileFile(id, value);
}

RenameResult ProfileStore::RenameProfile(const std::string& requested, std::string* reason) {
    // Stores the message only when the caller asked for it, and returns the given code.
    const auto fail = [reason](RenameResult result, std::string why) {
        if (reason) *reason = std::move(why);
        return result;
    };
    std::string name = requested;
    // Checked before locking, so an invalid name never waits for the lock.
    if (ProfileStoreResult checked = CheckName(name); !checked) {
        return fail(RenameResult::kNameInvalid, checked.reason);
    }
    FolderLock lock(setup_.dataFolder, FolderLock::Purpose::kChange, setup_.lockWait);
    if (ProfileStoreResult locked = Lock(lock); !locked) return fail(RenameResult::kFailed, locked.reason);
    ProfileList list;
    if (ProfileStoreResult read = ReadListForChange(list); !read) {
        return fail(RenameResult::kFailed, read.reason);
    }
    Adopt(list);
    // Blank is checked on the repaired name, after the list is read.
    if (IsBlank(name)) return fail(RenameResult::kNameBlank, "the name is blank");
    // The current index is excluded, so "a" may be renamed to "A".
    if (NameTaken(name, currentIndex_)) {
        return fail(RenameResult::kNameTaken, "another profile is named \"" + name + "\"");
    }
    if (currentIndex_ < 0 || static_cast<size_t>(currentIndex_) >= list.Count()) {
        return fail(RenameResult::kFailed, "no profile is selected");
    }
    // The file keeps a copy of the name and is written first; when the list
    // cannot be written after it, the file gets its old content back, so
    // list and file never disagree. A file that cannot be read is left
    // alone rather than replaced by one holding only the name.
    const std::string id = list.IdAt(static_cast<size_t>(currentIndex_));
    const std::filesystem::path file = ProfileFile(id);
    std::string oldContent;
    std::optional<StoreChangeRecord> record;
    if (!file.empty()) {
        JsonFileRead profile = ReadJsonFile(file);
        // Only a parsed object file gets the new name. A missing file is skipped silently; any
        // other state is reported, and only the list changes.
        if (profile.state == JsonFileState::kParsed && profile.value.isObject()) {
            oldContent = readjsonFile(file);
            // A process killed between the two writes: the next change
            // gives the file the list's name again.
            record.emplace(setup_.dataFolder, StoreChange::kRename, file.filename().string());
            if (!record->Written()) {
                return fail(RenameResult::kFailed, record->Written().error + "; the profile keeps its name");
            }
            profile.value[kNameKey] = name;
            if (const FileWriteResult written = WriteJson(file, profile.value); !written) {
                return fail(RenameResult::kFailed, written.error + "; the profile keeps its name");
            }
        } else if (profile.state != JsonFileState::kMissing) {
            notices_.push_back((profile.error.empty() ? file.string() + ": not a profile object" : profile.error) +
                               "; only the list has the new name");
        }
    }
    list.SetNameAt(static_cast<size_t>(currentIndex_), name);
    if (ProfileStoreResult written = WriteList(list); !written) {
        // Empty old content means the file was never rewritten, so there is nothing to restore.
        if (!oldContent.empty()) {
            if (const FileWriteResult restored = WriteFileAtomically(file, oldContent); !restored) {
                notices_.push_back(restored.error + "; the profile file keeps the new name until the next change");
                // Kept only when the restore failed, the one case in which the file and the list
                // still disagree.
                if (record) record->Keep();
            }
        }
        return fail(RenameResult::kFailed, written.reason + "; the profile keeps its name");
    }
    return RenameResult::kDone;
}

}  // namespace ivra
