// What the sound server's filters do with the headset's equaliser and voice
// settings: the ten bands' centre frequencies and gains, when the equaliser
// is bypassed, and the four voices' pitch. Shared by the PipeWire and the
// PulseAudio filters so both sound the same.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace ivra::sound_filter {

constexpr int kBands = 10;
constexpr int kLowestLevel = -20;  // the band sliders' range
constexpr int kHighestLevel = 20;

// Octave centres, 31 Hz to 16 kHz.
constexpr std::array<double, kBands> kBandHz = {31.0,   62.0,   125.0,  250.0,  500.0,
                                                1000.0, 2000.0, 4000.0, 8000.0, 16000.0};
// Each peaking band's width, as a quality factor: about one octave.
constexpr double kBandQ = 1.41;
// A slider step is 0.6 dB, so the sliders span -12..+12 dB.
constexpr double kDbPerLevel = 0.6;

using BandLevels = std::array<int, kBands>;

// A band level in dB; levels outside the sliders' range are clamped.
double BandGainDb(int level);

// Whether the equaliser changes the sound at all. A flat curve (every band
// at 0), or the equaliser switched off, is bypass: no filter is loaded and
// the headset plays directly.
bool IsBypass(bool enabled, const BandLevels& levels);

// The gains (dB) at other centre frequencies, for a filter with its own bands
// (the multiband plugin of PulseAudio has 15): interpolated on a logarithmic
// frequency axis between our centres, held flat beyond the first and last.
std::vector<double> GainsAt(const BandLevels& levels, const std::vector<double>& frequenciesHz);

// One voice of the voice changer, as a pitch shift: the semitones, and how
// much of the shifted voice is mixed with the dry one (1 = only shifted; a
// plugin without a mix control uses the shifted voice only).
struct VoicePitch {
    double semitones = 0.0;
    double wetMix = 1.0;
};

// Voices 0..3 as the audio chip numbers them (the panel's 1..4: deep, high,
// robot, echo); nullopt outside.
std::optional<VoicePitch> VoicePitchOf(int selection);

// The pitch as a frequency ratio (2^(semitones/12)), for plugins that take one.
double PitchRatio(double semitones);

}  // namespace ivra::sound_filter
