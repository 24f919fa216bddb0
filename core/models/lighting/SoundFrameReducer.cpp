/*
 * Each call stores the frame as the next call's base, folds four differences per band into that
 * band's running level, and on every third call returns the levels capped to the int32 range.
 */
#include "models/lighting/SoundFrameReducer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ivra::light {

std::optional<AudioBandLevels> SoundFrameReducer::Take(std::span<const int32_t, kFrameValues> frame) {
    std::array<int64_t, kFrameValues> difference{};
    for (size_t i = 0; i < kFrameValues; ++i) {
        difference[i] = std::llabs(static_cast<int64_t>(frame[i]) - static_cast<int64_t>(previous_[i]));
        previous_[i] = frame[i];
    }
    for (size_t band = 0; band < static_cast<size_t>(kAudioBands); ++band) {
        // The fifth value of each group of five is not used.
        int64_t sum = 0;
        for (size_t k = 0; k < 4; ++k) sum += difference[5 * band + k];
        // A level of 100 with a sum of 20 becomes 30.
        levels_[band] = (levels_[band] + sum) / 4;
    }
    if (++frames_ < kFramesPerHandOn) return std::nullopt;
    frames_ = 0;
    AudioBandLevels levels{};
    for (size_t band = 0; band < levels.size(); ++band) {
        // The cap is needed because a steady 64-bit level can pass the int32 maximum.
        levels[band] = static_cast<int32_t>(std::min<int64_t>(levels_[band], std::numeric_limits<int32_t>::max()));
    }
    return levels;
}

}  // namespace ivra::light
