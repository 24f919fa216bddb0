// What the sound-server backends (PipeWire, PulseAudio) are given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "SoundServerNode.h"

namespace ivra {

struct SoundServerOptions {
    // Finds the headset's sink and source among the server's.
    HeadsetNodeMatcher matcher;
    // Where the defaults we replaced are remembered (SoundDefaultMemory).
    std::filesystem::path defaultsFile;
    // Whether this process hosts the filters. The program does; ivractl
    // does not (its filters would end with it): there the equaliser and
    // voice properties are reported as served by the running program's
    // filter and a set fails with a reason saying so, which keeps the
    // choice in the profile for the program to apply.
    bool hostFilters = true;
    // Folders searched for LADSPA plugins: $LADSPA_PATH, else
    // /usr/lib/ladspa and /usr/lib/<multiarch>/ladspa.
    std::vector<std::filesystem::path> ladspaFolders;
    // The longest any one call waits for the server, in milliseconds.
    int timeoutMs = 3000;
};

// The LADSPA folders of this machine as above.
std::vector<std::filesystem::path> DefaultLadspaFolders();

}  // namespace ivra
