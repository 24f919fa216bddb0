// A sound frame from outside (500 values) reduced to the music effect's 25
// band levels: the differences to the previous frame, four of each group of
// five summed, each band a decaying average ((level + sum) / 4, never
// reset), and the levels handed on every third frame only (the two frames
// between are folded into the averages). Sums are 64-bit, so large values
// cannot overflow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "models/lighting/KeyboardMusicEffect.h"

namespace ivra::light {

class SoundFrameReducer {
public:
    static constexpr size_t kFrameValues = 500;
    static constexpr int kFramesPerHandOn = 3;

    // The band levels when this is the third frame since the last hand-on.
    std::optional<AudioBandLevels> Take(std::span<const int32_t, kFrameValues> frame);

private:
    std::array<int32_t, kFrameValues> previous_{};
    std::array<int64_t, kAudioBands> levels_{};
    int frames_ = 0;
};

}  // namespace ivra::light
