// What a running process is known by, read from /proc: its comm, the file
// name of its executable and, for a Wine or Proton process, the Windows
// program it runs (from its command line).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "models/programs/ProgramIdentity.h"

namespace ivra {

// The identity of process `pid` under `procRoot` ("/proc"); nullopt when the
// process is gone (or `pid` is not a process). Every read is bounded.
std::optional<ProgramIdentity> ReadProgramIdentity(const std::filesystem::path& procRoot, int pid);

// The file name of the first argument of a NUL-separated command line that
// ends in ".exe" (any case), after the last "/" or "\"; "" when none.
std::string WindowsExecutableIn(std::string_view commandLine);

}  // namespace ivra
