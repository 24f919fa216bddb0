/*
 * Maps normalised levels 0..1 to and from a control's raw steps and its dB values in hundredths of
 * a dB. Raw steps map linearly; a dB range up to 24 dB wide maps linearly too, while a wider one
 * follows 10^((dB - max) / 6000), rescaled so the range's bottom is level 0.
 */
#include "MixerLevelScale.h"

#include <algorithm>
#include <cmath>

namespace ivra {

namespace {

// Above this width (in hundredths of a dB) the scale is perceptual.
constexpr long kMaxLinearDbWidth = 24 * 100;
// 10^(dB / 60): a sixth of a decade per 10 dB, alsamixer's curve.
constexpr double kCentiDbPerDecade = 6000.0;

bool LinearInDb(MixerRange range) {
    return range.max - range.min <= kMaxLinearDbWidth;
}

// The normalised level of the range's bottom; 0 when the bottom is "muted".
double BottomOf(MixerRange range) {
    if (range.min == kMixerMuteDb) return 0.0;
    return std::pow(10.0, static_cast<double>(range.min - range.max) / kCentiDbPerDecade);
}

}  // namespace

double LevelOfDb(long db, MixerRange range) {
    if (range.max <= range.min) return 0.0;
    db = std::clamp(db, range.min, range.max);
    if (LinearInDb(range)) return static_cast<double>(db - range.min) / static_cast<double>(range.max - range.min);
    const double bottom = BottomOf(range);
    const double normalised = std::pow(10.0, static_cast<double>(db - range.max) / kCentiDbPerDecade);
    return std::clamp((normalised - bottom) / (1.0 - bottom), 0.0, 1.0);
}

double DbOfLevel(double level, MixerRange range) {
    level = std::clamp(level, 0.0, 1.0);
    if (LinearInDb(range)) return static_cast<double>(range.min) + level * static_cast<double>(range.max - range.min);
    const double bottom = BottomOf(range);
    const double normalised = level * (1.0 - bottom) + bottom;
    // Reached only when the bottom is muted and the level is 0, where log10 would give minus
    // infinity.
    if (normalised <= 0.0) return static_cast<double>(range.min);
    return std::max(static_cast<double>(range.min),
                    kCentiDbPerDecade * std::log10(normalised) + static_cast<double>(range.max));
}

double LevelOfRaw(long raw, MixerRange range) {
    if (range.max <= range.min) return 0.0;
    raw = std::clamp(raw, range.min, range.max);
    return static_cast<double>(raw - range.min) / static_cast<double>(range.max - range.min);
}

// Unrounded: 0.5 of 0..37 gives 18.5. Unlike LevelOfRaw, an empty range is not checked and yields
// range.min.
double RawOfLevel(double level, MixerRange range) {
    return static_cast<double>(range.min) + std::clamp(level, 0.0, 1.0) * static_cast<double>(range.max - range.min);
}

}  // namespace ivra
