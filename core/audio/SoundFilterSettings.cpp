/*
 * Turns slider levels into decibel gains, spreads them onto other filters' band centres, and maps
 * voice selections to pitch shifts and frequency ratios.
 */
#include "audio/SoundFilterSettings.h"

#include <algorithm>
#include <cmath>

namespace ivra::sound_filter {

// Level 25 is clamped to 20, giving 12 dB; level -3 gives -1.8 dB.
double BandGainDb(int level) {
    return std::clamp(level, kLowestLevel, kHighestLevel) * kDbPerLevel;
}

bool IsBypass(bool enabled, const BandLevels& levels) {
    return !enabled || std::all_of(levels.begin(), levels.end(), [](int level) { return level == 0; });
}

std::vector<double> GainsAt(const BandLevels& levels, const std::vector<double>& frequenciesHz) {
    std::vector<double> gains;
    gains.reserve(frequenciesHz.size());
    for (double hz : frequenciesHz) {
        // The negated comparison also sends a NaN frequency here, to the first band's gain.
        if (!(hz > kBandHz.front())) {
            gains.push_back(BandGainDb(levels.front()));
            continue;
        }
        if (hz >= kBandHz.back()) {
            gains.push_back(BandGainDb(levels.back()));
            continue;
        }
        // Here hz lies strictly between the first and last centres, so the scan stops with upper
        // in 1..9. At 707 Hz it stops at 1000, and t = ln(707/500)/ln 2 ≈ 0.5, which gives a gain
        // halfway between bands 4 and 5.
        size_t upper = 1;
        while (kBandHz[upper] < hz) ++upper;
        const double low = std::log(kBandHz[upper - 1]);
        const double high = std::log(kBandHz[upper]);
        const double t = (std::log(hz) - low) / (high - low);
        gains.push_back(BandGainDb(levels[upper - 1]) * (1.0 - t) + BandGainDb(levels[upper]) * t);
    }
    return gains;
}

std::optional<VoicePitch> VoicePitchOf(int selection) {
    // Deep: five semitones down. High: five up. Robot: an octave below laid
    // under the voice. Echo: a fifth above laid over it, softer.
    static constexpr std::array<VoicePitch, 4> kVoices = {{{-5.0, 1.0}, {5.0, 1.0}, {-12.0, 0.5}, {7.0, 0.4}}};
    if (selection < 0 || selection >= static_cast<int>(kVoices.size())) return std::nullopt;
    return kVoices[static_cast<size_t>(selection)];
}

// Seven semitones give about 1.498, and -12 gives 0.5.
double PitchRatio(double semitones) {
    return std::pow(2.0, semitones / 12.0);
}

}  // namespace ivra::sound_filter
