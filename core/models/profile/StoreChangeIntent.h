// A change that writes a file and its list in two steps (a profile added,
// copied, imported, deleted or renamed; a macro imported, or a recording
// kept as a new macro) records what it is about to do first, so that a
// process killed between the two writes leaves nothing the next change of
// the folder cannot put right:
//
//   { "Change": "create", "File": "2021_08_21_09_05_07_042.Json" }
//
// Profiles keep their record in ".profile-change.intent", macros in
// ".macro-change.intent" (one change of each list at a time: the folder's
// lock is held from the record to its removal). A record found later, under
// the lock and before any other change, is finished by what the list says:
//
//   create  the file is listed: the change was complete. Not listed: the
//           file is removed (the change was never reported done).
//   delete  the file is no longer listed: it is removed. Still listed: the
//           deletion never happened.
//   rename  the profile file takes the name its list entry has.
//
// A list that cannot be read (or a missing profile list) keeps the record
// for later: loading the profiles rebuilds such a list from the files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/AtomicFile.h"

namespace ivra {

enum class StoreChange { kCreate, kDelete, kRename };

constexpr const char* kProfileChangeIntentFileName = ".profile-change.intent";
constexpr const char* kMacroChangeIntentFileName = ".macro-change.intent";

// Records the change of `file` (a profile ".Json" or macro ".mac" file of
// `dataFolder`, named without a folder). Written atomically.
FileWriteResult WriteStoreChangeIntent(const std::filesystem::path& dataFolder, StoreChange change,
                                       const std::string& file);

// Removes the record of the change of files of this kind once it is complete (or undone).
void RemoveStoreChangeIntent(const std::filesystem::path& dataFolder, const std::string& file);

// The record of one change for as long as the change runs: written when
// made, removed when it goes (whether the change was done or refused).
class StoreChangeRecord {
public:
    StoreChangeRecord(std::filesystem::path dataFolder, StoreChange change, std::string file);
    ~StoreChangeRecord();
    StoreChangeRecord(const StoreChangeRecord&) = delete;
    StoreChangeRecord& operator=(const StoreChangeRecord&) = delete;

    // Whether the record was written, with the error when not.
    const FileWriteResult& Written() const { return written_; }
    // Leaves the record for the next change to finish (the change could
    // neither be completed nor put back).
    void Keep() { kept_ = true; }

private:
    std::filesystem::path dataFolder_;
    std::string file_;
    FileWriteResult written_;
    bool kept_ = false;
};

// Finishes the changes recorded in the folder, if any; what was done, for
// the user. The caller holds the folder's lock.
std::vector<std::string> ReplayStoreChangeIntents(const std::filesystem::path& dataFolder);

}  // namespace ivra
