// The programs the user runs now, for the picker that links a profile to
// one, and for the /proc scan.
#pragma once

#include <filesystem>
#include <vector>

#include "models/programs/ProgramIdentity.h"

namespace ivra {

// The pids under `procRoot` of processes owned by this user, in ascending
// order (kernel threads, which have no command line, left out).
std::vector<int> ListUserProcesses(const std::filesystem::path& procRoot);

// Every process of the current user with a readable identity, one entry per
// distinct set of names (the lowest pid of them), sorted by name.
std::vector<ProgramIdentity> ListRunningPrograms(const std::filesystem::path& procRoot);

}  // namespace ivra
