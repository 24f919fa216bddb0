/*
 * Keeps, by pid, the user's processes whose identity ProgramIdentity::Matches accepts for any
 * linked name, and reports when that set changed. Rescan and Recheck fill the map, Drop and Clear
 * empty it, and TakeChange compares Matching with the list last reported.
 */
#include "programs/LinkedProcesses.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "programs/ProcProgramInfo.h"
#include "programs/RunningPrograms.h"

namespace ivra {

bool LinkedProcesses::Linked(const ProgramIdentity& identity) const {
    return std::any_of(names_.begin(), names_.end(), [&](const std::string& name) { return identity.Matches(name); });
}

void LinkedProcesses::Rescan() {
    // Cleared first so processes that ended since the last look disappear.
    matching_.clear();
    if (names_.empty()) return;
    for (const int pid : ListUserProcesses(procRoot_)) Recheck(pid);
}

void LinkedProcesses::Recheck(int pid) {
    // Only the user's own programs choose the user's profiles.
    struct stat status {};
    // A process that has ended fails the stat and is erased below.
    const bool own = ::stat((procRoot_ / std::to_string(pid)).c_str(), &status) == 0 && status.st_uid == ::getuid();
    const std::optional<ProgramIdentity> identity =
        own ? ReadProgramIdentity(procRoot_, pid) : std::optional<ProgramIdentity>();
    if (identity && Linked(*identity)) {
        matching_[pid] = *identity;
    } else {
        matching_.erase(pid);
    }
}

std::vector<ProgramIdentity> LinkedProcesses::Matching() const {
    std::vector<ProgramIdentity> programs;
    programs.reserve(matching_.size());
    // The map's ordering gives pid order, so TakeChange compares lists built the same way.
    for (const auto& [pid, identity] : matching_) programs.push_back(identity);
    return programs;
}

bool LinkedProcesses::TakeChange() {
    std::vector<ProgramIdentity> now = Matching();
    if (now == reported_) return false;
    reported_ = std::move(now);
    return true;
}

}  // namespace ivra
