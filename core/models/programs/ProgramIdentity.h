// What the program in use is known by: the names a profile's link may give
// (its process name, its executable, the Windows program a Wine or Proton
// process runs, and its window's class). Links compare without regard to
// case, so "Game.exe" finds "game.exe".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ivra {

struct ProgramIdentity {
    int pid = 0;
    std::string comm;               // /proc/PID/comm (at most 15 bytes)
    std::string executable;         // the file name of /proc/PID/exe ("" when unreadable)
    std::string windowsExecutable;  // "game.exe" for a Wine or Proton process, from its command line
    std::string windowClass;        // WM_CLASS: the class ("Firefox"); "" without a window
    std::string windowInstance;     // WM_CLASS: the instance ("Navigator")

    // The distinct non-empty names, most specific first: the Windows
    // executable, the executable, the window class, the instance, comm.
    std::vector<std::string> Names() const;
    // Whether `linkedName` names this program (compared without case).
    bool Matches(std::string_view linkedName) const;
    bool Known() const { return pid > 0 || !Names().empty(); }

    bool operator==(const ProgramIdentity&) const = default;
};

}  // namespace ivra
