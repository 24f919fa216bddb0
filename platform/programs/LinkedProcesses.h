// The running processes that match a linked name: what the process watches
// (the connector's and the scan's) report, kept by pid.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/programs/ProgramIdentity.h"

namespace ivra {

class LinkedProcesses {
public:
    explicit LinkedProcesses(std::filesystem::path procRoot) : procRoot_(std::move(procRoot)) {}

    const std::filesystem::path& ProcRoot() const { return procRoot_; }
    void SetNames(std::vector<std::string> names) { names_ = std::move(names); }
    bool HasNames() const { return !names_.empty(); }

    // Looks at every process of the user again.
    void Rescan();
    // Looks at one process again (it started a program or was renamed):
    // kept when it matches a linked name, dropped otherwise.
    void Recheck(int pid);
    void Drop(int pid) { matching_.erase(pid); }
    void Clear() { matching_.clear(); }

    // The matching processes in pid order.
    std::vector<ProgramIdentity> Matching() const;
    // True (once) when Matching changed since the last call.
    bool TakeChange();

private:
    bool Linked(const ProgramIdentity& identity) const;

    std::filesystem::path procRoot_;
    std::vector<std::string> names_;
    std::map<int, ProgramIdentity> matching_;
    std::vector<ProgramIdentity> reported_;
};

}  // namespace ivra
