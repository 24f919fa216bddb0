// The arguments of PipeWire's filter-chain module for our two filters, and
// the filter parameters that change a loaded chain without reloading it.
//
// The equaliser: ten builtin peaking biquads in a row, one chain per stereo
// channel. Its capture side is a sink, "ivra_equaliser", which programs play
// to; its playback side, "ivra_equaliser_output", plays into the headset's
// sink. The voice filter: one LADSPA pitch shifter, mono. Its capture side,
// "ivra_voice_input", records from the headset's source; its playback side is
// a source, "ivra_voice", which programs record from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "audio/LadspaPitchPlugin.h"
#include "audio/SoundFilterHost.h"

namespace ivra::filter_chain {

constexpr const char* kModule = "libpipewire-module-filter-chain";
constexpr const char* kOurPrefix = "ivra_";
constexpr const char* kEqualiserNode = "ivra_equaliser";
constexpr const char* kEqualiserOutput = "ivra_equaliser_output";
constexpr const char* kVoiceNode = "ivra_voice";
constexpr const char* kVoiceInput = "ivra_voice_input";

using FilterParams = std::vector<std::pair<std::string, double>>;

// The name of band `band`'s (0..9) gain parameter: "eq_band_1:Gain".
std::string BandGainParam(int band);

std::string EqualiserArguments(const SoundServerNode& sink, const BandGains& gains);
FilterParams EqualiserParams(const BandGains& gains);

std::string VoiceArguments(const SoundServerNode& source, const LadspaPitchPlugin& plugin,
                           const sound_filter::VoicePitch& pitch);
FilterParams VoiceParams(const LadspaPitchPlugin& plugin, const sound_filter::VoicePitch& pitch);

}  // namespace ivra::filter_chain
