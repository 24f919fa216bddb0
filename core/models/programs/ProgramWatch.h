// Watching which program the user is in. Where the desktop says which window
// has the focus (X11's _NET_ACTIVE_WINDOW), the watch reports each change of
// the focused program; where it does not (Wayland, no display), it reports
// the linked programs that run, as they start and end. Each watch runs on a
// thread of its own and calls its sink from there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/programs/ProgramIdentity.h"

namespace ivra {

enum class ProgramWatchMode {
    kNone,           // nothing can be watched (the reason is in Description)
    kActiveWindow,   // the focused window's program, from the X server
    kProcessEvents,  // processes starting and ending, from the kernel's process connector
    kProcessScan,    // a look at /proc every kProcessScanMs while a profile is linked
};

inline constexpr unsigned kProcessScanMs = 2000;

class IProgramWatchSink {
public:
    virtual ~IProgramWatchSink() = default;
    // kActiveWindow: the program whose window now has the focus (nullopt: no
    // window, or one whose process is unknown). Called for every change of
    // the active window, also when it belongs to the same program.
    virtual void OnFocusedProgram(std::optional<ProgramIdentity> program) = 0;
    // kProcessEvents and kProcessScan: the running programs that match a
    // linked name, whenever that set changes.
    virtual void OnRunningPrograms(std::vector<ProgramIdentity> programs) = 0;
};

class IProgramWatch {
public:
    virtual ~IProgramWatch() = default;
    virtual ProgramWatchMode Mode() const = 0;
    // For the user: what is watched and how ("the focused window on X11
    // display :0", "programs starting and ending (process events)", "a look
    // at the running programs every 2 s", or why nothing is watched).
    virtual std::string Description() const = 0;
    // Starts the watch's thread; false, with Description saying why, when it
    // cannot run. Stop ends it within a bounded time; both are idempotent.
    virtual bool Start(IProgramWatchSink& sink) = 0;
    virtual void Stop() = 0;
    // The names linked in any profile. The process watches work only while
    // there is at least one (no thread wakes otherwise) and report only the
    // programs these name; the window watch ignores them.
    virtual void SetLinkedNames(std::vector<std::string> names) = 0;
};

}  // namespace ivra
