// The LADSPA plugins the PulseAudio filters load, and the control values
// module-ladspa-sink takes for them (its "control" argument: the plugin's
// input controls in order, separated by commas).
//
// The equaliser is swh-plugins' multiband EQ (mbeq_1197.so, label "mbeq"):
// fifteen gain controls in dB, at the centres below. Our ten bands are
// mapped onto them by sound_filter::GainsAt.
//
// The voice pitch is rubberband-ladspa's mono pitch shifter (controls:
// cents, semitones, octaves, crispness, formant preserving, wet-dry mix,
// where the mix is the share of the dry voice), else swh-plugins' pitch
// scaler (one control: the frequency ratio, 0.5 to 2).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/LadspaPitchPlugin.h"
#include "audio/SoundFilterHost.h"

namespace ivra::pulse_ladspa {

// mbeq's band centres in the order of its controls.
constexpr std::array<double, 15> kMbeqHz = {50.0,   100.0,  156.0,  220.0,  311.0,  440.0,   622.0,  880.0,
                                            1250.0, 1750.0, 2500.0, 3500.0, 5000.0, 10000.0, 20000.0};

struct Plugin {
    std::filesystem::path file;
    std::string label;
    std::string name;  // for "served by"
};

// The first folder holding the plugin wins; nullopt when none does.
std::optional<Plugin> FindEqualiser(const std::vector<std::filesystem::path>& folders);

// mbeq's fifteen gains for our bands' gains ("1.2,0.6,...").
std::string EqualiserControls(const BandGains& gains);
// The pitch shifter's controls for a voice.
std::string PitchControls(const LadspaPitchPlugin& plugin, const sound_filter::VoicePitch& pitch);

// A number as the server reads it: a point for the decimals whatever the
// program's locale, at most two decimals, no trailing zeros.
std::string Number(double value);

}  // namespace ivra::pulse_ladspa
