// How a 0..1 level maps onto a mixer control, the way alsamixer shows it:
// a control with a dB scale wider than 24 dB is mapped perceptually
// (level = 10^((dB - max) / 60 dB), stretched so that the bottom of the
// range is 0), a narrower one linearly in dB, and a control without a dB
// scale linearly in its raw steps. Using alsamixer's curve keeps the panel's
// level and the system mixer's bar in agreement, and a perceptual curve
// spreads the audible part of a wide microphone range over the slider.
#pragma once

#include "MixerDevice.h"

namespace ivra {

// dB values are in hundredths of a dB; `range` is the control's dB range
// (its minimum may be kMixerMuteDb).
double LevelOfDb(long db, MixerRange range);
// The dB value (unrounded) for `level`, clamped to 0..1.
double DbOfLevel(double level, MixerRange range);

// The same without a dB scale, on raw steps.
double LevelOfRaw(long raw, MixerRange range);
double RawOfLevel(double level, MixerRange range);

}  // namespace ivra
