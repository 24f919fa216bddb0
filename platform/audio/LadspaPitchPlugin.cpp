#include "LadspaPitchPlugin.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace ivra {

namespace {

constexpr const char* kRubberBandFile = "ladspa-rubberband.so";
constexpr const char* kRubberBandLabel = "rubberband-pitchshifter-mono";
constexpr const char* kPitchScaleFile = "pitch_scale_1193.so";
constexpr const char* kPitchScaleLabel = "pitchScale";

}  // namespace

std::optional<std::filesystem::path> FindLadspaFile(const std::vector<std::filesystem::path>& folders,
                                                    const char* name) {
    for (const std::filesystem::path& folder : folders) {
        std::error_code ec;
        const std::filesystem::path candidate = folder / name;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, double>> LadspaPitchPlugin::Controls(const sound_filter::VoicePitch& pitch) const {
    if (label == kRubberBandLabel) {
        // Whole semitones (an integer port, -12..12), the plugin's own
        // crispness (3), formants shifted with the pitch (a changed voice,
        // not a transposed one), and the mix, which is the dry part: 0 is
        // the shifted voice only.
        return {{"Cents", 0.0},
                {"Semitones", std::clamp(std::round(pitch.semitones), -12.0, 12.0)},
                {"Octaves", 0.0},
                {"Crispness", 3.0},
                {"Formant Preserving", 0.0},
                {"Wet-Dry Mix", std::clamp(1.0 - pitch.wetMix, 0.0, 1.0)}};
    }
    // The pitch scaler takes a ratio between one octave down and one up.
    return {{"Pitch co-efficient", std::clamp(sound_filter::PitchRatio(pitch.semitones), 0.5, 2.0)}};
}

std::optional<LadspaPitchPlugin> FindLadspaPitchPlugin(const std::vector<std::filesystem::path>& folders) {
    if (std::optional<std::filesystem::path> file = FindLadspaFile(folders, kRubberBandFile)) {
        return LadspaPitchPlugin{*file, kRubberBandLabel, "Rubber Band pitch shifter"};
    }
    if (std::optional<std::filesystem::path> file = FindLadspaFile(folders, kPitchScaleFile)) {
        return LadspaPitchPlugin{*file, kPitchScaleLabel, "SWH pitch scaler"};
    }
    return std::nullopt;
}

}  // namespace ivra
