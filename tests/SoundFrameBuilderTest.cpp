// Sound turned into frames and read back through the music light's fixed
// reduction: a steady tone reads as a steady level in its band, silence as
// nothing, louder as higher, at any sample rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "companion/SoundFrameBuilder.h"
#include "models/lighting/SoundFrameReducer.h"

namespace ivra::companion {
namespace {

using light::AudioBandLevels;

// The middle of a band on the log scale.
double BandCentreHz(size_t band) {
    const double ratio =
        std::pow(SoundFrameBuilder::kHighestHz / SoundFrameBuilder::kLowestHz, 1.0 / SoundFrameBuilder::kBands);
    return SoundFrameBuilder::kLowestHz * std::pow(ratio, static_cast<double>(band) + 0.5);
}

std::vector<float> Tone(double hz, double amplitude, double seconds, uint32_t rate) {
    std::vector<float> samples(static_cast<size_t>(seconds * rate));
    for (size_t n = 0; n < samples.size(); ++n) {
        samples[n] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(n) / rate));
    }
    return samples;
}

// The band sets the reduction hands on for the sound, fed in fragments of
// 480 samples as a sound server would.
std::vector<AudioBandLevels> BandSets(const std::vector<float>& samples, uint32_t rate) {
    SoundFrameBuilder builder(rate);
    light::SoundFrameReducer reducer;
    std::vector<AudioBandLevels> sets;
    for (size_t at = 0; at < samples.size(); at += 480) {
        const size_t count = std::min<size_t>(480, samples.size() - at);
        builder.Push(std::span<const float>(samples).subspan(at, count), [&](const light::SoundFrame& frame) {
            if (auto levels = reducer.Take(frame)) sets.push_back(*levels);
        });
    }
    return sets;
}

struct Steadiness {
    int lowest = 0;
    int highest = 0;
};

// The band's level over the sets after the first quarter second.
Steadiness LevelOf(const std::vector<AudioBandLevels>& sets, size_t band) {
    Steadiness s{std::numeric_limits<int>::max(), 0};
    for (size_t i = 8; i < sets.size(); ++i) {
        s.lowest = std::min(s.lowest, sets[i][band]);
        s.highest = std::max(s.highest, sets[i][band]);
    }
    return s;
}

TEST(SoundFrameBuilderTest, FramesComeAtAboutNinetyFourPerSecondAtAnyRate) {
    for (uint32_t rate : {8000u, 44100u, 48000u, 96000u, 192000u}) {
        SoundFrameBuilder builder(rate);
        int frames = 0;
        const std::vector<float> second(rate, 0.0f);
        builder.Push(second, [&](const light::SoundFrame&) { ++frames; });
        EXPECT_NEAR(frames, 94, 1) << rate;
        const double windowMs = 1000.0 * static_cast<double>(builder.WindowSize()) / rate;
        EXPECT_NEAR(windowMs, 42.7, 3.0) << rate;
    }
}

TEST(SoundFrameBuilderTest, SteadyToneReadsAsASteadyLevelInItsBand) {
    constexpr uint32_t kRate = 48000;
    const size_t band = 14;
    const auto sets = BandSets(Tone(BandCentreHz(band), 1.0, 3.0, kRate), kRate);
    ASSERT_GT(sets.size(), 90u);
    const Steadiness level = LevelOf(sets, band);
    // Full scale reads just under 2000, and stays within 2 %.
    EXPECT_GE(level.lowest, 1800);
    EXPECT_LT(level.highest, 2000);
    EXPECT_LE(level.highest - level.lowest, level.highest / 50) << level.lowest << ".." << level.highest;
    // Bands two away see nothing of it.
    EXPECT_EQ(LevelOf(sets, band - 2).highest, 0);
    EXPECT_EQ(LevelOf(sets, band + 2).highest, 0);
}

TEST(SoundFrameBuilderTest, SilenceReadsZeroAndLouderReadsHigher) {
    constexpr uint32_t kRate = 48000;
    const size_t band = 12;
    for (const auto& set : BandSets(std::vector<float>(kRate, 0.0f), kRate)) {
        for (int32_t level : set) ASSERT_EQ(level, 0);
    }
    int previous = 0;
    for (double amplitude : {0.001, 0.01, 0.1, 1.0}) {
        const Steadiness level = LevelOf(BandSets(Tone(BandCentreHz(band), amplitude, 1.0, kRate), kRate), band);
        EXPECT_GT(level.lowest, previous) << amplitude;
        previous = level.highest;
    }
}

TEST(SoundFrameBuilderTest, TheLoudestBandFollowsTheTone) {
    struct Case {
        uint32_t rate;
        size_t band;
    };
    const Case cases[] = {{48000, 3},  {48000, 10}, {48000, 18}, {48000, 24},
                          {44100, 20}, {96000, 6},  {8000, 15},  {192000, 22}};
    for (const Case& c : cases) {
        const auto sets = BandSets(Tone(BandCentreHz(c.band), 0.5, 1.0, c.rate), c.rate);
        const AudioBandLevels& last = sets.back();
        const size_t loudest = static_cast<size_t>(std::max_element(last.begin(), last.end()) - last.begin());
        EXPECT_EQ(loudest, c.band) << c.rate << " Hz, band " << c.band;
        EXPECT_GT(last[c.band], 1000) << c.rate << " Hz, band " << c.band;
    }
}

TEST(SoundFrameBuilderTest, BrokenSamplesAreSilenceNotNoise) {
    std::vector<float> samples(48000, std::numeric_limits<float>::quiet_NaN());
    for (size_t i = 0; i < samples.size(); i += 2) samples[i] = std::numeric_limits<float>::infinity();
    for (const auto& set : BandSets(samples, 48000)) {
        for (int32_t level : set) ASSERT_EQ(level, 0);
    }
}

}  // namespace
}  // namespace ivra::companion
