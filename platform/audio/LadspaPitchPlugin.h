// The LADSPA pitch shifter the voice filter runs (in PipeWire's filter chain
// or PulseAudio's LADSPA sink), found among the installed plugins: Rubber
// Band's mono pitch shifter (rubberband-ladspa) when it is there, which takes
// semitones and a wet/dry mix, else the Steve Harris pitch scaler
// (swh-plugins), which takes a frequency ratio and has no mix.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundFilterSettings.h"

namespace ivra {

struct LadspaPitchPlugin {
    std::filesystem::path file;
    std::string label;        // the plugin's label inside the file
    std::string displayName;  // for "served by"

    // Every input control port's value for a voice, by port name, in the
    // plugin's port order.
    std::vector<std::pair<std::string, double>> Controls(const sound_filter::VoicePitch& pitch) const;
};

// The file `name` in the first of `folders` that holds it.
std::optional<std::filesystem::path> FindLadspaFile(const std::vector<std::filesystem::path>& folders,
                                                    const char* name);

// The preferred pitch plugin in `folders`; nullopt when none is installed.
std::optional<LadspaPitchPlugin> FindLadspaPitchPlugin(const std::vector<std::filesystem::path>& folders);

}  // namespace ivra
