// The headset's sound on a Linux machine: the sound card's mixer for the
// microphone and monitor, then the first sound server that answers
// (PipeWire, else PulseAudio) for the equaliser and the voice changer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "audio/AudioBackendRouter.h"

namespace ivra {

struct LinuxAudioSetup {
    // The program hosts the sound server's filters; ivractl does not.
    bool hostFilters = true;
    // Where the defaults the filters replaced are remembered.
    std::filesystem::path defaultsFile;
    // The headset's sink and source by name, for a headset whose sound card
    // cannot be tied to its USB device (IVRA_AUDIO_SINK, IVRA_AUDIO_SOURCE);
    // empty: found by the card.
    std::string sinkName;
    std::string sourceName;
    // The roots of the sysfs and procfs trees (tests move them).
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path procRoot = "/proc";
};

// The setup from the environment: the overrides above, defaults beside the
// user's data (`dataRoot`/sound-defaults.json).
LinuxAudioSetup LinuxAudioSetupFromEnvironment(const std::filesystem::path& dataRoot, bool hostFilters);

// Adds the backends to `router`. `notes` says what was found, one line
// each ("PipeWire: filters served", "no sound server: ..."), for the debug
// output.
void AddLinuxAudioBackends(AudioBackendRouter& router, const LinuxAudioSetup& setup, std::vector<std::string>& notes);

}  // namespace ivra
