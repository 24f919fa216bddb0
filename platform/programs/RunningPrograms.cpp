/*
 * Lists the current user's processes from a /proc tree. ListUserProcesses keeps the numeric
 * entries that are owned by getuid and have a non-empty cmdline. ListRunningPrograms reads each
 * one's identity, drops those with no names, keeps one entry per distinct set of names, and sorts
 * the entries by their first name.
 */
#include "programs/RunningPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "base/TextHelpers.h"
#include "programs/ProcProgramInfo.h"

namespace ivra {
namespace {

std::optional<int> PidOf(const std::string& name) {
    int pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Names such as "self", "12a" or "0" are rejected here: the first fails to parse, the second
    // leaves characters after the number, and the third is not positive.
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// Kernel threads have an empty command line.
bool HasCommandLine(const std::filesystem::path& folder) {
    // /proc reports size 0 for every file: read one byte to know.
    FILE* file = std::fopen((folder / "cmdline").c_str(), "rb");
    if (file == nullptr) return false;
    const int first = std::fgetc(file);
    std::fclose(file);
    // An empty file and a read error both give EOF, and both count as no command line.
    return first != EOF;
}

}  // namespace

std::vector<int> ListUserProcesses(const std::filesystem::path& procRoot) {
    std::vector<int> pids;
    std::error_code error;
    const uid_t user = ::getuid();
    // An error on the iterator ends the loop quietly, so an unreadable root yields an empty list.
    for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
        const std::optional<int> pid = PidOf(it->path().filename().string());
        if (!pid) continue;
        struct stat status {};
        // The owner of a /proc/<pid> directory is the process's user. A process that ends between
        // the listing and this stat is skipped.
        if (::stat(it->path().c_str(), &status) != 0 || status.st_uid != user) continue;
        if (!HasCommandLine(it->path())) continue;
        pids.push_back(*pid);
    }
    // Directory order is unspecified, so the pids are sorted to return them in ascending order.
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::vector<ProgramIdentity> ListRunningPrograms(const std::filesystem::path& procRoot) {
    std::vector<ProgramIdentity> programs;
    std::set<std::vector<std::string>> seen;
    for (const int pid : ListUserProcesses(procRoot)) {
        std::optional<ProgramIdentity> identity = ReadProgramIdentity(procRoot, pid);
        if (!identity || identity->Names().empty()) continue;
        // Because the pids come in ascending order, the entry kept for a set of names is the one
        // with the lowest pid.
        if (!seen.insert(identity->Names()).second) continue;
        programs.push_back(std::move(*identity));
    }
    std::sort(programs.begin(), programs.end(),
              [](const ProgramIdentity& a, const ProgramIdentity& b) { return a.Names().front() < b.Names().front(); });
    return programs;
}

}  // namespace ivra
