#include "PulseLadspaPlugins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace ivra::pulse_ladspa {

namespace {

std::optional<std::filesystem::path> FindFile(const std::vector<std::filesystem::path>& folders, const char* file) {
    std::error_code ec;
    for (const auto& folder : folders) {
        const std::filesystem::path path = folder / file;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return std::nullopt;
}

std::string Join(const std::vector<double>& values) {
    std::string text;
    for (double value : values) {
        if (!text.empty()) text += ',';
        text += Number(value);
    }
    return text;
}

}  // namespace

std::optional<Plugin> FindEqualiser(const std::vector<std::filesystem::path>& folders) {
    const auto file = FindFile(folders, "mbeq_1197.so");
    if (!file) return std::nullopt;
    return Plugin{Plugin::Kind::kMultibandEq, *file, "mbeq", "mbeq"};
}

std::optional<Plugin> FindPitchShifter(const std::vector<std::filesystem::path>& folders) {
    if (const auto file = FindFile(folders, "ladspa-rubberband.so")) {
        return Plugin{Plugin::Kind::kRubberBand, *file, "rubberband-pitchshifter-mono", "Rubber Band pitch shifter"};
    }
    if (const auto file = FindFile(folders, "pitch_scale_1193.so")) {
        return Plugin{Plugin::Kind::kPitchScale, *file, "pitchScale", "swh pitch scaler"};
    }
    return std::nullopt;
}

std::string EqualiserControls(const BandGains& gains) {
    // The gains come from the sliders, whole steps of kDbPerLevel; GainsAt
    // works on the steps.
    sound_filter::BandLevels levels{};
    for (size_t b = 0; b < levels.size(); ++b) {
        levels[b] = static_cast<int>(std::lround(gains[b] / sound_filter::kDbPerLevel));
    }
    return Join(sound_filter::GainsAt(levels, {kMbeqHz.begin(), kMbeqHz.end()}));
}

std::string PitchControls(const Plugin& plugin, const sound_filter::VoicePitch& pitch) {
    if (plugin.kind == Plugin::Kind::kPitchScale) {
        return Number(std::clamp(sound_filter::PitchRatio(pitch.semitones), 0.5, 2.0));
    }
    // Whole semitones (the control is an integer one, -12..12), crispness
    // 3 (the plugin's default), formants shifted with the pitch (a changed
    // voice, not a transposed one), and the dry share of the mix.
    const double semitones = std::clamp(std::round(pitch.semitones), -12.0, 12.0);
    const double dry = std::clamp(1.0 - pitch.wetMix, 0.0, 1.0);
    return Join({0.0, semitones, 0.0, 3.0, 0.0, dry});
}

std::string Number(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, rounded == 0.0 ? 0.0 : rounded, std::chars_format::fixed, 2);
    if (ec != std::errc()) return "0";
    std::string text(buffer, end);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace ivra::pulse_ladspa
