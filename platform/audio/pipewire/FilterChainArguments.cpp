/*
 * Builds the text arguments of PipeWire's filter-chain module and the matching lists of live
 * parameters. EqualiserArguments chains one builtin peaking biquad per band, each band's Out
 * feeding the next band's In. VoiceArguments wraps one LADSPA node whose controls come from
 * LadspaPitchPlugin::Controls. EqualiserParams and VoiceParams name those same controls as
 * "node:port", so their names must stay in step with the node names written into the arguments.
 */
#include "FilterChainArguments.h"

#include <cstdio>

namespace ivra::filter_chain {

namespace {

// The voice graph's only node; VoiceParams prefixes every port with this same name.
constexpr const char* kPitchNode = "pitch";

// A string as the module's JSON-like syntax reads it.
std::string Quoted(const std::string& text) {
    // A quote or backslash is escaped with a backslash, and a control character such as a newline
    // or tab becomes a space, so text cannot break the argument's structure: a"b becomes "a\"b".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            quoted += ' ';
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Number(double value) {
    char text[32];
    // At most six significant digits: 1000.0 gives "1000", 0.70710678 gives "0.707107"; 32 bytes
    // hold any such result.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string DescriptionOf(const SoundServerNode& node) {
    // An empty description falls back to the node's name.
    return node.description.empty() ? node.name : node.description;
}

std::string BandNode(int band) {
    // Bands count from 0 in code and from 1 in node names: band 0 gives "eq_band_1".
    return "eq_band_" + std::to_string(band + 1);
}

}  // namespace

std::string BandGainParam(int band) {
    return BandNode(band) + ":Gain";
}

std::string EqualiserArguments(const SoundServerNode& sink, const BandGains& gains) {
    const std::string description = "Equaliser (" + DescriptionOf(sink) + ")";
    std::string nodes;
    std::string links;
    for (int band = 0; band < sound_filter::kBands; ++band) {
        const auto index = static_cast<size_t>(band);
        // The current gains go into the graph itself, so a newly loaded chain starts at them
        // rather than at a default.
        nodes += "      { type = builtin name = " + BandNode(band) +
                 " label = bq_peaking control = { Freq = " + Number(sound_filter::kBandHz[index]) +
                 " Q = " + Number(sound_filter::kBandQ) + " Gain = " + Number(gains[index]) + " } }\n";
        // Only consecutive bands are linked; with ten bands that makes nine links, 1 to 2 through
        // 9 to 10, leaving band 1's In and the last band's Out as the ends of the chain.
        if (band > 0) {
            links += "      { output = \"" + BandNode(band - 1) + ":Out\" input = \"" + BandNode(band) + ":In\" }\n";
        }
    }
    // The capture side takes the fixed equaliser name as a sink; the playback side targets the
    // headset's sink by its node name, not by its description.
    return "{\n"
           "  node.description = " +
           Quoted(description) +
           "\n"
           "  media.name = " +
           Quoted(description) +
           "\n"
           "  filter.graph = {\n"
           "    nodes = [\n" +
           nodes +
           "    ]\n"
           "    links = [\n" +
           links +
           "    ]\n"
           "  }\n"
           "  audio.channels = 2\n"
           "  audio.position = [ FL FR ]\n"
           "  capture.props = { node.name = " +
           Quoted(kEqualiserNode) +
           " media.class = Audio/Sink }\n"
           "  playback.props = { node.name = " +
           Quoted(kEqualiserOutput) + " node.passive = true target.object = " + Quoted(sink.name) +
           " }\n"
           "}\n";
}

FilterParams EqualiserParams(const BandGains& gains) {
    FilterParams params;
    for (int band = 0; band < sound_filter::kBands; ++band) {
        params.emplace_back(BandGainParam(band), gains[static_cast<size_t>(band)]);
    }
    return params;
}

std::string VoiceArguments(const SoundServerNode& source, const LadspaPitchPlugin& plugin,
                           const sound_filter::VoicePitch& pitch) {
    const std::string description = "Voice changer (" + DescriptionOf(source) + ")";
    std::string controls;
    // Each control is written as "port" = value followed by a space, and the closing brace follows
    // the last one.
    for (const auto& [port, value] : plugin.Controls(pitch)) controls += Quoted(port) + " = " + Number(value) + " ";
    return "{\n"
           "  node.description = " +
           Quoted(description) +
           "\n"
           "  media.name = " +
           Quoted(description) +
           "\n"
           "  filter.graph = {\n"
           "    nodes = [\n"
           "      { type = ladspa name = " +
           std::string(kPitchNode) + " plugin = " + Quoted(plugin.file.string()) + " label = " + Quoted(plugin.label) +
           " control = { " + controls +
           "} }\n"
           "    ]\n"
           "  }\n"
           "  audio.channels = 1\n"
           "  audio.position = [ MONO ]\n"
           "  capture.props = { node.name = " +
           Quoted(kVoiceInput) + " node.passive = true target.object = " + Quoted(source.name) +
           " }\n"
           "  playback.props = { node.name = " +
           Quoted(kVoiceNode) +
           " media.class = Audio/Source }\n"
           "}\n";
}

FilterParams VoiceParams(const LadspaPitchPlugin& plugin, const sound_filter::VoicePitch& pitch) {
    FilterParams params;
    for (const auto& [port, value] : plugin.Controls(pitch))
        params.emplace_back(std::string(kPitchNode) + ":" + port, value);
    return params;
}

}  // namespace ivra::filter_chain
