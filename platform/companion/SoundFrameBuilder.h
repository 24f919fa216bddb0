// Turns sound (one channel of floats, -1..1, at any rate) into the sound
// frames the music light is fed with, ~94 frames per second.
//
// The frames are read by a fixed reduction: the 500 values are 25 groups
// of five, one group per band, and a band's level follows the sum of
// |new - previous| over the first four values of its group, so it measures
// how much each value changed since the last frame. To make a steady tone
// read as a steady level, every value holds its band's loudness and the
// sign of all values flips from frame to frame: |new - previous| is then
// the sum of two frames' loudness, and silence (0 in every frame) reads 0.
//
// A frame covers a Hann window of ~43 ms (2048 samples at 48 kHz) and one
// frame starts every ~10.7 ms (512 samples at 48 kHz); both scale with the
// rate. The 25 bands are spaced evenly on a log scale from 30 Hz to 16 kHz;
// a band's loudness is the power of the spectrum inside it, in dB against a
// full-scale sine, mapped from -70..0 dB onto 0..kFullScale. The four used
// values of a group all carry the band's loudness (the reduction adds them),
// so a tone anywhere in a band lights it fully; the fifth value is 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "models/lighting/CompanionData.h"

namespace ivra::companion {

class SoundFrameBuilder {
public:
    static constexpr size_t kBands = 25;
    static constexpr double kLowestHz = 30.0;
    static constexpr double kHighestHz = 16000.0;
    static constexpr double kFloorDb = -70.0;
    // A full-scale band gives 4 x 2 x 720 = 5760 per frame to the reduction,
    // whose steady level is a third of that: 1920, just below the 2000 at
    // which the music effects are at their fullest (above 2000 they read
    // quiet), so no sound can overshoot.
    static constexpr int32_t kFullScale = 720;

    using FrameSink = std::function<void(const light::SoundFrame&)>;

    explicit SoundFrameBuilder(uint32_t sampleRate);
    ~SoundFrameBuilder();
    SoundFrameBuilder(const SoundFrameBuilder&) = delete;
    SoundFrameBuilder& operator=(const SoundFrameBuilder&) = delete;

    // Takes samples; `frame` is called for each frame they complete.
    void Push(std::span<const float> samples, const FrameSink& frame);

    uint32_t SampleRate() const { return sampleRate_; }
    size_t WindowSize() const { return window_.size(); }
    size_t Hop() const { return hop_; }
    // The loudness (0..kFullScale) each band had in the last frame.
    const std::array<int32_t, kBands>& LastLoudness() const { return loudness_; }

    // The window length for a rate: ~43 ms, even, and a product of 2, 3 and
    // 5 only so the transform stays fast.
    static size_t WindowSizeFor(uint32_t sampleRate);

private:
    struct BinShare {
        size_t bin;
        double weight;  // the part of the bin's width inside the band
    };

    void Emit(const FrameSink& frame);

    uint32_t sampleRate_;
    size_t hop_;
    std::vector<float> window_;
    double fullScalePower_ = 1.0;
    struct Transform;
    std::unique_ptr<Transform> transform_;
    std::array<std::vector<BinShare>, kBands> bands_;
    std::vector<float> history_;  // the last window's samples, oldest first
    std::vector<float> windowed_;
    std::array<int32_t, kBands> loudness_{};
    int32_t sign_ = 1;
};

}  // namespace ivra::companion
