// The program watch this session allows: the focused window on an X11
// display; without one (a Wayland session, no display), the process
// connector where the kernel lets this process open it, else a scan of
// /proc.
#pragma once

#include <memory>
#include <string>

#include "models/programs/ProgramWatch.h"

namespace ivra {

struct ProgramWatchEnvironment {
    std::string display;         // $DISPLAY ("" when unset)
    std::string waylandDisplay;  // $WAYLAND_DISPLAY: a Wayland session gives no focus information
    std::string procRoot = "/proc";
    // Tests: take the /proc scan even where the connector could be opened.
    bool forbidProcessEvents = false;
};

ProgramWatchEnvironment ProgramWatchEnvironmentFromProcess();

std::unique_ptr<IProgramWatch> MakeProgramWatch(const ProgramWatchEnvironment& environment);

}  // namespace ivra
