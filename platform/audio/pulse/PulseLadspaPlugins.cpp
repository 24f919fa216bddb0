/*
 * Locates the mbeq plugin file and turns band gains and voice pitches into the comma-separated
 * control strings module-ladspa-sink takes. Every value passes through Number, so the server reads
 * it with a point whatever the locale.
 */
#include "PulseLadspaPlugins.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace ivra::pulse_ladspa {

namespace {

// Commas go only between values; an empty list gives an empty string.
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
    const auto file = FindLadspaFile(folders, "mbeq_1197.so");
    if (!file) return std::nullopt;
    return Plugin{*file, "mbeq", "mbeq"};
}

std::string EqualiserControls(const BandGains& gains) {
    // The gains come from the sliders, whole steps of kDbPerLevel; GainsAt
    // works on the steps.
    sound_filter::BandLevels levels{};
    for (size_t b = 0; b < levels.size(); ++b) {
        // Each gain becomes its nearest whole level, so a gain slightly off a step still maps to
        // that step.
        levels[b] = static_cast<int>(std::lround(gains[b] / sound_filter::kDbPerLevel));
    }
    return Join(sound_filter::GainsAt(levels, {kMbeqHz.begin(), kMbeqHz.end()}));
}

std::string PitchControls(const LadspaPitchPlugin& plugin, const sound_filter::VoicePitch& pitch) {
    // module-ladspa-sink takes the input controls' values in port order.
    std::vector<double> values;
    // The port numbers are dropped, so each value lands by its position in what Controls yields.
    for (const auto& [port, value] : plugin.Controls(pitch)) values.push_back(value);
    return Join(values);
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
