/*
 * Finds a pitch-shifting LADSPA plugin in a list of folders and turns a VoicePitch into that
 * plugin's control values. The Rubber Band shifter is preferred over the SWH scaler; Controls then
 * picks its port set by the label that was found.
 */
#include "LadspaPitchPlugin.h"

#include <algorithm>
#include <system_error>

namespace ivra {

namespace {

constexpr const char* kRubberBandFile = "ladspa-rubberband.so";
constexpr const char* kRubberBandLabel = "rubberband-pitchshifter-mono";
constexpr const char* kPitchScaleFile = "pitch_scale_1193.so";
constexpr const char* kPitchScaleLabel = "pitchScale";

std::optional<std::filesystem::path> FindFile(const std::vector<std::filesystem::path>& folders, const char* name) {
    for (const std::filesystem::path& folder : folders) {
        std::error_code ec;
        const std::filesystem::path candidate = folder / name;
        // The error_code overload makes an unreadable folder count as not found instead of
        // throwing; the first folder holding the file wins.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

// Any label other than Rubber Band's takes the scaler branch. For Rubber Band, semitones 15 and
// wetMix 0.75 give Semitones 12 and Wet-Dry Mix 0.25.
std::vector<std::pair<std::string, double>> LadspaPitchPlugin::Controls(const sound_filter::VoicePitch& pitch) const {
    if (label == kRubberBandLabel) {
        // The plugin's ports take -12..12 semitones, and its mix is the dry
        // part: 0 is the shifted voice only.
        return {{"Semitones", std::clamp(pitch.semitones, -12.0, 12.0)},
                {"Wet-Dry Mix", std::clamp(1.0 - pitch.wetMix, 0.0, 1.0)}};
    }
    // The pitch scaler takes a ratio between one octave down and one up.
    return {{"Pitch co-efficient", std::clamp(sound_filter::PitchRatio(pitch.semitones), 0.5, 2.0)}};
}

std::optional<LadspaPitchPlugin> FindLadspaPitchPlugin(const std::vector<std::filesystem::path>& folders) {
    if (std::optional<std::filesystem::path> file = FindFile(folders, kRubberBandFile)) {
        return LadspaPitchPlugin{*file, kRubberBandLabel, "Rubber Band pitch shifter"};
    }
    if (std::optional<std::filesystem::path> file = FindFile(folders, kPitchScaleFile)) {
        return LadspaPitchPlugin{*file, kPitchScaleLabel, "SWH pitch scaler"};
    }
    return std::nullopt;
}

}  // namespace ivra
