/*
 * Manages a device kind's macro list file and its per-macro files, keeping entries_ as the cached
 * copy of the list. Each changing operation takes the folder's change lock and then rereads the
 * list through ReadListForChange, which refreshes entries_. It checks the index or id against that
 * fresh copy, writes its files, and finally calls WriteList, which refreshes entries_ again only
 * after a successful write. Delete plans the profile fix-ups, records its intent, removes the
 * entry and hands off to ApplyDeletion, which writes the profiles before the list and puts them
 * back on failure. New macros made by import or recording get their file from CreateMacroFile
 * under a store-change record, and ListNewMacro then lists them. Outcomes travel in
 * MacroListResult, and side remarks collect in notices_ until TakeNotices drains them.
 */
#include "models/profile/MacroList.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "models/profile/MacroDeleteIntent.h"
#include "models/profile/MacroKeyFixUp.h"
#include "base/JsonHelpers.h"
#include "models/profile/ProfileId.h"
#include "models/profile/StoreChangeIntent.h"
#include "base/TextHelpers.h"

namespace ivra {
namespace {

constexpr const char* kListKey = "MacroInfo";
constexpr const char* kNameKey = "MacroName";
constexpr const char* kIdKey = "Guid";

// A refused result has a non-kDone status, so it tests false; its name stays empty and its index
// stays -1.
MacroListResult Refused(MacroListStatus status, std::string reason) {
    MacroListResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

// A new macro refused because the list holds `count` macros already.
MacroListResult RefusedAsFull(std::size_t count) {
    return Refused(MacroListStatus::kFull, "there are already " + std::to_string(count) + " macros; at most " +
                                               std::to_string(MacroList::kMaxMacros) + " are allowed");
}

// Leaves the status at kDone, so the result tests true and carries the affected name and index.
MacroListResult Done(std::string name, std::size_t index) {
    MacroListResult result;
    result.name = std::move(name);
    result.index = static_cast<int>(index);
    return result;
}

Json::Value NewEntry(const std::string& name, const std::string& id) {
    Json::Value entry(Json::objectValue);
    entry[kNameKey] = name;
    entry[kIdKey] = id;
    return entry;
}

}  // namespace

MacroList::MacroList(std::filesystem::path dataFolder) : dataFolder_(std::move(dataFolder)) {}

std::filesystem::path MacroList::ListFile() const {
    return dataFolder_ / kListFileName;
}

std::filesystem::path MacroList::FileOfId(const std::string& id) const {
    // An unsafe id maps to an empty path, and every caller treats an empty path as "no file"
    // rather than using it.
    if (!IsSafeProfileId(id)) return {};
    return dataFolder_ / (id + kMacroFileExtension);
}

std::filesystem::path MacroList::MacroFile(std::size_t index) const {
    return index < entries_.size() ? FileOfId(entries_[index].id) : std::filesystem::path();
}

std::vector<std::string> MacroList::Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const MacroEntry& entry : entries_) names.push_back(entry.name);
    return names;
}

std::vector<std::string> MacroList::TakeNotices() {
    // Hands over the collected notices and leaves notices_ empty for the next operations.
    return std::exchange(notices_, {});
}

// On failure `root` is left untouched, so a caller that returns early never writes an unreadable
// list back. A missing file counts as success with an empty list.
MacroListResult MacroList::ReadList(Json::Value& root) const {
    JsonFileRead read = ReadJsonFile(ListFile());
    if (read.state == JsonFileState::kMissing) {
        root = Json::Value(Json::objectValue);
        root[kListKey] = Json::Value(Json::arrayValue);
        return {};
    }
    const std::string unreadable = " (it is left as it is; repair or remove it)";
    if (read.state == JsonFileState::kUnreadable) {
        return Refused(MacroListStatus::kListUnreadable, read.error + unreadable);
    }
    if (!read.value.isObject()) {
        return Refused(MacroListStatus::kListUnreadable,
                       ListFile().string() + ": the root is not an object" + unreadable);
    }
    const Json::Value& list = MemberOf(read.value, kListKey);
    if (!list.isNull() && !list.isArray()) {
        return Refused(MacroListStatus::kListUnreadable,
                       ListFile().string() + ": \"MacroInfo\" is not an array" + unreadable);
    }
    root = std::move(read.value);
    if (list.isNull()) root[kListKey] = Json::Value(Json::arrayValue);
    return {};
}

// Rebuilds entries_ with one entry per "MacroInfo" element in order, so a position in entries_ is
// always the macro index.
void MacroList::Adopt(const Json::Value& root) {
    entries_.clear();
    for (const Json::Value& element : MemberOf(root, kListKey)) {
        entries_.push_back({StringMember(element, kNameKey), StringMember(element, kIdKey)});
    }
}

MacroListResult MacroList::Lock(FolderLock& lock) {
    // Notices from the lock are kept even when locking fails.
    for (std::string& notice : lock.TakeNotices()) notices_.push_back(std::move(notice));
    if (!lock) return Refused(MacroListStatus::kBusy, lock.Error());
    return {};
}

MacroListResult MacroList::Load() {
    FolderLock lock(dataFolder_, FolderLock::Purpose::kRead, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    return LoadLocked();
}

// On a failed read entries_ is cleared, so no stale entries survive a list that cannot be read.
MacroListResult MacroList::LoadLocked() {
    Json::Value root;
    MacroListResult read = ReadList(root);
    if (!read) {
        entries_.clear();
        return read;
    }
    Adopt(root);
    return read;
}

// Unlike LoadLocked, a failed read leaves entries_ as it was; callers return at once on failure.
MacroListResult MacroList::ReadListForChange(Json::Value& root) {
    MacroListResult read = ReadList(root);
    if (read) Adopt(root);
    return read;
}

MacroListResult MacroList::WriteList(const Json::Value& root) {
    const FileWriteResult written = WriteJson(ListFile(), root);
    if (!written) return Refused(MacroListStatus::kWriteFailed, written.error);
    // entries_ follows the list only once it is on disk, so after a failed write it still shows
    // the previous content.
    Adopt(root);
    return {};
}

MacroListResult MacroList::CheckIndex(std::size_t index) const {
    if (index >= entries_.size()) {
        return Refused(MacroListStatus::kNoSuchMacro, "there is no macro " + std::to_string(index) + " (the list has " +
                                                          std::to_string(entries_.size()) + ")");
    }
    return {};
}

std::string MacroList::NewName() const {
    // Terminates because at most entries_.size() candidates can be taken: with "macro_1" and
    // "Macro_2" listed, n reaches 3 and returns "macro_3".
    for (std::size_t n = 1;; ++n) {
        const std::string name = "macro_" + std::to_string(n);
        bool taken = false;
        for (const MacroEntry& entry : entries_) taken = taken || EqualsIgnoringCase(entry.name, name);
        if (!taken) return name;
    }
}

std::string MacroList::NewId() const {
    return MakeUniqueProfileId(dataFolder_, [this](const std::string& id) {
        for (const MacroEntry& entry : entries_) {
            if (entry.id == id) return true;
        }
        std::error_code ec;
        // symlink_status makes a dangling link or any other existing entry count as taken, not
        // only a regular file.
        return std::filesystem::exists(std::filesystem::symlink_status(FileOfId(id), ec));
    });
}

MacroListResult MacroList::Add() {
    FolderLock lock(dataFolder_, FolderLock::Purpose::kChange, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    if (entries_.size() >= kMaxMacros) {
        return RefusedAsFull(entries_.size());
    }
    const std::string name = NewName();
    root[kListKey].append(NewEntry(name, NewId()));
    if (MacroListResult written = WriteList(root); !written) return written;
    // WriteList has just adopted the written root, so the new macro is the last entry.
    return Done(name, entries_.size() - 1);
}

MacroListResult MacroList::Delete(std::size_t index) {
    FolderLock lock(dataFolder_, FolderLock::Purpose::kChange, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    if (MacroListResult checked = CheckIndex(index); !checked) return checked;
    // A copy, because WriteList inside ApplyDeletion replaces entries_ and would leave a reference
    // pointing at another macro.
    const MacroEntry removed = entries_[index];

    // The plan is made under the lock and before any write, so the intent lists exactly the bytes
    // that will be written.
    const ProfileFixUpPlan plan = PlanProfileFixUps(dataFolder_, index);
    // The intent first: from here on a crash is completed by the next change.
    if (const FileWriteResult recorded =
            WriteMacroDeleteIntent(dataFolder_, index, removed.id, removed.name, plan.changes);
        !recorded) {
        return Refused(MacroListStatus::kWriteFailed, recorded.error + "; the macro was not deleted");
    }
    Json::Value gone;
    // Only the JSON is changed here; entries_ still holds the removed macro until the list is
    // written.
    root[kListKey].removeIndex(static_cast<Json::ArrayIndex>(index), &gone);
    if (MacroListResult applied = ApplyDeletion(root, removed, plan.changes); !applied) return applied;
    // Profiles that could not be planned are reported only after the deletion succeeded.
    for (const std::string& problem : plan.problems) notices_.push_back(problem);

    // Earlier versions could give two macros the same id, and so one file.
    bool fileStillUsed = false;
    // entries_ was adopted from the written list, so this checks only the remaining macros.
    for (const MacroEntry& entry : entries_) fileStillUsed = fileStillUsed || entry.id == removed.id;
    const std::filesystem::path file = FileOfId(removed.id);
    if (!file.empty() && !fileStillUsed) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        // Failing to remove the file is only a notice; the deletion itself has already succeeded.
        if (ec) notices_.push_back(file.string() + " could not be removed: " + ec.message());
    }
    // Removed last, so a crash anywhere earlier leaves the intent behind for the next change to
    // complete.
    RemoveMacroDeleteIntent(dataFolder_);
    return Done(removed.name, index);
}

MacroListResult MacroList::ApplyDeletion(const Json::Value& root, const MacroEntry& removed,
                                         const std::vector<ProfileFixUp>& changes) {
    // Counts successful profile writes, so the undo below restores exactly changes[0] to
    // changes[written - 1].
    std::size_t written = 0;
    std::string failure;
    for (; written < changes.size(); ++written) {
        const FileWriteResult result = WriteFileAtomically(changes[written].file, changes[written].after);
        if (!result) {
            failure = result.error;
            break;
        }
    }
    if (failure.empty()) {
        // The list is written only after every profile has been written, never before.
        if (MacroListResult listed = WriteList(root); !listed) {
            failure = listed.reason;
        } else {
            for (const ProfileFixUp& change : changes) {
                notices_.push_back("the macro keys of " + change.file.filename().string() + " were fixed");
            }
            return {};
        }
    }
    // Undo: the profiles written so far get their old content back.
    bool undone = true;
    // With three changes and the second write failing, written is 1, so only the first profile
    // gets its `before` bytes back.
    for (std::size_t i = 0; i < written; ++i) {
        if (!WriteFileAtomically(changes[i].file, changes[i].before)) undone = false;
    }
    // When every restore succeeded, the disk matches the state before the deletion, so the intent
    // must go; otherwise it stays so that a replay finishes the deletion.
    if (undone) {
        RemoveMacroDeleteIntent(dataFolder_);
        return Refused(MacroListStatus::kWriteFailed,
                       failure + "; the macro \"" + removed.name + "\" was not deleted and no key was changed");
    }
    return Refused(MacroListStatus::kWriteFailed,
                   failure + "; the deletion of the macro \"" + removed.name +
                       "\" is recorded and will be completed by the next change to the macros or profiles");
}

MacroListResult MacroList::Rename(std::size_t index, const std::string& name) {
    FolderLock lock(dataFolder_, FolderLock::Purpose::kChange, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    if (MacroListResult checked = CheckIndex(index); !checked) return checked;
    // An error is returned when no macro has this index.
    if (IsBlank(name)) return Refused(MacroListStatus::kNameBlank, "the name is blank");
    // Checks and storage both use the converted name, so the stored name is what was checked.
    const std::string validName = ToValidUtf8(name);
    if (HasControlCharacters(validName)) {
        return Refused(MacroListStatus::kNameInvalid, "the name \"" + PrintableText(validName) +
                                                          "\" holds control characters (line ends, tabs or escapes)");
    }
    for (const MacroEntry& entry : entries_) {
        // The macro's own entry is compared too, so renaming "macro_1" to "Macro_1" is refused as
        // kNameTaken.
        if (EqualsIgnoringCase(entry.name, validName)) {
            MacroListResult taken = Refused(MacroListStatus::kNameTaken, "a macro is named \"" + entry.name + "\"");
            taken.index = static_cast<int>(index);
            return taken;
        }
    }
    Json::Value& element = root[kListKey][static_cast<Json::ArrayIndex>(index)];
    // An element that is not an object is replaced by one holding only the new name.
    if (!element.isObject()) element = Json::Value(Json::objectValue);
    element[kNameKey] = validName;
    if (MacroListResult written = WriteList(root); !written) return written;
    return Done(validName, index);
}

// Takes no lock and uses entries_ as last read, so the index refers to the list of the last Load
// or operation.
MacroFileRead MacroList::LoadEvents(std::size_t index) const {
    MacroFileRead read;
    const std::filesystem::path file = MacroFile(index);
    if (file.empty()) {
        read.state = JsonFileState::kUnreadable;
        read.error = index < entries_.size() ? "the macro id \"" + entries_[index].id + "\" cannot name a file"
                                             : "there is no macro " + std::to_string(index);
        return read;
    }
    return ReadMacroFile(file);
}

MacroListResult MacroList::SaveEvents(std::size_t index, const std::vector<MacroEvent>& events) {
    FolderLock lock(dataFolder_, FolderLock::Purpose::kChange, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    if (MacroListResult checked = CheckIndex(index); !checked) return checked;
    // An empty path means the id is unsafe, because CheckIndex has already confirmed the index.
    const std::filesystem::path file = MacroFile(index);
    if (file.empty()) {
        return Refused(MacroListStatus::kNoFile, "the macro id \"" + entries_[index].id + "\" cannot name a file");
    }
    if (events.size() > kMaxMacroEvents) {
        return Refused(MacroListStatus::kTooManyEvents, std::to_string(events.size()) + " events; at most " +
                                                            std::to_string(kMaxMacroEvents) + " are allowed");
    }
    const MacroEntry& entry = entries_[index];
    if (const FileWriteResult written = WriteMacroFile(file, entry.name, entry.id, events); !written) {
        return Refused(MacroListStatus::kWriteFailed, written.error);
    }
    return Done(entry.name, index);
}

MacroListResult MacroList::Import(const std::filesystem::path& file) {
    std::string bytes;
    std::string error;
    // The offered file is read and checked before the lock is taken, so a refused file never holds
    // the folder.
    if (!ReadImportableMacroFile(file, bytes, error)) return Refused(MacroListStatus::kBadFile, error);
    FolderLock lock(dataFolder_, FolderLock::Purpose::kChange, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    if (entries_.size() >= kMaxMacros) {
        return Refused(MacroListStatus::kFull,
                       "there are already " + std::to_string(entries_.size()) + " macros; nothing was imported");
    }
    // The imported bytes are the same for every id tried.
    const std::string id = CreateMacroFile([&bytes](const std::string&) { return bytes; }, error);
    if (id.empty()) return Refused(MacroListStatus::kWriteFailed, error);
    return ListNewMacro(root, NewName(), id);
}

std::string MacroList::CreateMacroFile(const std::function<std::string(const std::string& id)>& bytesOf,
                                       std::string& error) {
    // The file is created exclusively; an id taken meanwhile is skipped.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string id = NewId();
        const std::string fileName = id + kMacroFileExtension;
        // The record is written before the file exists, so a process killed between creating and
        // listing leaves a record of the unlisted file.
        if (const FileWriteResult recorded = WriteStoreChangeIntent(dataFolder_, StoreChange::kCreate, fileName);
            !recorded) {
            error = recorded.error;
            return {};
        }
        const FileWriteResult created = CreateFileExclusively(FileOfId(id), bytesOf(id));
        if (created) return id;
        // The record is dropped for a file that was never made.
        RemoveStoreChangeIntent(dataFolder_, fileName);
        if (!created.exists) {
            error = created.error;
            return {};
        }
    }
    error = "no free macro id was found in " + dataFolder_.string();
    return {};
}

MacroListResult MacroList::ListNewMacro(Json::Value& root, const std::string& name, const std::string& id) {
    root[kListKey].append(NewEntry(name, id));
    MacroListResult written = WriteList(root);
    if (!written) {
        // Never listed: the new file goes again.
        std::error_code ec;
        std::filesystem::remove(FileOfId(id), ec);
    }
    // The record goes in both cases: on success the file is listed, and on failure it has just
    // been removed.
    RemoveStoreChangeIntent(dataFolder_, id + kMacroFileExtension);
    if (!written) return written;
    return Done(name, entries_.size() - 1);
}

// Takes no lock itself, so it depends on the caller holding the change lock, as AppendEvents does.
MacroListResult MacroList::AddWithEvents(const std::vector<MacroEvent>& events) {
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    if (entries_.size() >= kMaxMacros) {
        return RefusedAsFull(entries_.size());
    }
    const std::string name = NewName();
    std::string error;
    const std::string id = CreateMacroFile(
        [&](const std::string& newId) { return StyledJson(MacroFileToJson(name, newId, events)); }, error);
    if (id.empty()) return Refused(MacroListStatus::kWriteFailed, error);
    return ListNewMacro(root, name, id);
}

MacroListResult MacroList::EditEvents(std::size_t index, const EventChange& change) {
    FolderLock lock(dataFolder_, FolderLock::Purpose::kChange, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    if (MacroListResult checked = CheckIndex(index); !checked) return checked;
    const MacroEntry entry = entries_[index];
    const std::filesystem::path file = MacroFile(index);
    if (file.empty()) {
        return Refused(MacroListStatus::kNoFile, "the macro id \"" + entry.id + "\" cannot name a file");
    }
    // A file that is there but cannot be read, or is not a macro, is never
    // written over.
    const JsonFileRead read = ReadJsonFile(file, kMaxMacroFileBytes);
    std::string error = read.error;
    // A missing file counts as a macro with no events; only an existing file that is unreadable or
    // not a macro is refused.
    if (read.state == JsonFileState::kUnreadable ||
        (read.state == JsonFileState::kParsed && !CheckMacroFileShape(read.value, error))) {
        return Refused(MacroListStatus::kNoFile,
                       "the macro \"" + entry.name + "\" cannot be read (" + file.string() + ": " + error + ")");
    }
    std::vector<MacroEvent> events;
    if (read.state == JsonFileState::kParsed) events = MacroFileFromJson(read.value).events;
    // `change` edits the events in place; a non-empty return refuses and nothing is written.
    if (const std::string refused = change(events); !refused.empty()) {
        return Refused(MacroListStatus::kEventsRefused, refused);
    }
    if (events.size() > kMaxMacroEvents) {
        return Refused(MacroListStatus::kTooManyEvents, std::to_string(events.size()) + " events; at most " +
                                                            std::to_string(kMaxMacroEvents) + " are allowed");
    }
    if (const FileWriteResult written = WriteMacroFile(file, entry.name, entry.id, events); !written) {
        return Refused(MacroListStatus::kWriteFailed, written.error);
    }
    return Done(entry.name, index);
}

MacroListResult MacroList::AppendEvents(const std::string& id, const std::vector<MacroEvent>& recorded) {
    FolderLock lock(dataFolder_, FolderLock::Purpose::kChange, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    std::size_t dropped = 0;
    const auto keep = [&](std::vector<MacroEvent>& events) {
        // The min keeps the unsigned subtraction from wrapping when a file already holds more than
        // the limit. With room 10 and 25 recorded events, 10 are appended and dropped is 15.
        const std::size_t room = kMaxMacroEvents - std::min(events.size(), kMaxMacroEvents);
        const std::size_t taken = std::min(room, recorded.size());
        dropped = recorded.size() - taken;
        events.insert(events.end(), recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(taken));
    };
    MacroListResult result;
    std::size_t index = 0;
    while (index < entries_.size() && entries_[index].id != id) ++index;
    if (index < entries_.size()) {
        // EditEvents locks again while this lock is held.
        result = EditEvents(index, [&](std::vector<MacroEvent>& events) {
            keep(events);
            return std::string();
        });
    } else {
        std::vector<MacroEvent> events;
        keep(events);
        result = AddWithEvents(events);
        if (!result) {
            result.reason = "the macro recorded into was deleted while recording, and the recording could not be "
                            "kept as a new macro: " +
                            result.reason;
            return result;
        }
        notices_.push_back("the macro recorded into was deleted while recording; the recording was kept as the new "
                           "macro \"" +
                           result.name + "\" (" + std::to_string(result.index) + ")");
    }
    // The dropped-events notice is only added when the events were actually stored.
    if (result && dropped > 0) {
        notices_.push_back("the macro is full (" + std::to_string(kMaxMacroEvents) + " events); " +
                           std::to_string(dropped) + " recorded events were dropped");
    }
    return result;
}

MacroListResult MacroList::ForMacro(const std::string& id,
                                    const std::function<MacroListResult(std::size_t index)>& operation) {
    FolderLock lock(dataFolder_, FolderLock::Purpose::kChange, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    Json::Value root;
    if (MacroListResult read = ReadListForChange(root); !read) return read;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        // `operation` runs while the lock taken above is still held, with the index from the fresh
        // read.
        if (entries_[index].id == id) return operation(index);
    }
    return Refused(MacroListStatus::kNoSuchMacro, "the macro was deleted meanwhile");
}

// Takes no lock and uses entries_ as last read.
MacroListResult MacroList::Export(std::size_t index, const std::filesystem::path& file) const {
    if (MacroListResult checked = CheckIndex(index); !checked) return checked;
    const std::filesystem::path source = MacroFile(index);
    if (source.empty()) {
        return Refused(MacroListStatus::kNoFile, "the macro id \"" + entries_[index].id + "\" cannot name a file");
    }
    const std::string bytes = readjsonFile(source, kMaxMacroFileBytes);
    // An empty read is checked again with ReadJsonFile, to tell a missing file from another
    // failure.
    if (bytes.empty()) {
        const JsonFileRead read = ReadJsonFile(source, kMaxMacroFileBytes);
        return Refused(MacroListStatus::kNoFile, read.state == JsonFileState::kMissing
                                                     ? "the macro \"" + entries_[index].name + "\" has no saved events"
                                                     : read.error);
    }
    if (const FileWriteResult written = WriteExportFile(file, bytes); !written) {
        return Refused(MacroListStatus::kWriteFailed, written.error);
    }
    return Done(entries_[index].name, index);
}

MacroListResult MacroList::ReadAllEvents(std::vector<std::vector<MacroEvent>>& macros) {
    // `macros` stays empty on any refusal and is filled only after every macro has been read.
    macros.clear();
    FolderLock lock(dataFolder_, FolderLock::Purpose::kRead, lockWait_);
    if (MacroListResult locked = Lock(lock); !locked) return locked;
    if (MacroListResult read = LoadLocked(); !read) return read;
    std::vector<std::vector<MacroEvent>> all;
    all.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::filesystem::path file = MacroFile(i);
        if (file.empty()) {
            return Refused(MacroListStatus::kNoFile, "the macro \"" + entries_[i].name + "\" has the id \"" +
                                                         entries_[i].id + "\", which cannot name a file");
        }
        const JsonFileRead events = ReadJsonFile(file, kMaxMacroFileBytes);
        if (events.state == JsonFileState::kMissing) {
            all.emplace_back();  // a macro whose events were never saved
            continue;
        }
        std::string error = events.error;
        // Three cases: a parsed file that is not a macro gets its path added to the error, a
        // parsed macro is kept, and any other state falls through with the read's own error.
        if (events.state == JsonFileState::kParsed && !CheckMacroFileShape(events.value, error)) {
            error = file.string() + ": " + error;
        } else if (events.state == JsonFileState::kParsed) {
            all.push_back(MacroFileFromJson(events.value).events);
            continue;
        }
        return Refused(MacroListStatus::kNoFile,
                       "the macro \"" + entries_[i].name + "\" cannot be read (" + error + ")");
    }
    macros = std::move(all);
    return {};
}

}  // namespace ivra
