// A sound frame from outside reduced to 25 band levels: differences to the
// previous frame, four of each five values, decaying averages, handed on
// every third frame, and no overflow however large the values.
#include <gtest/gtest.h>

#include <limits>

#include "models/lighting/SoundFrameReducer.h"

namespace ivra::light {
namespace {

using Frame = std::array<int32_t, SoundFrameReducer::kFrameValues>;

Frame Filled(int32_t value) {
    Frame frame{};
    frame.fill(value);
    return frame;
}

TEST(SoundFrameReducer, EveryThirdFrameHandsOnTheDecayingAverages) {
    SoundFrameReducer reducer;
    // 100 on every value: band sums 400, 0, 0 -> levels 100, 25, 6.
    EXPECT_FALSE(reducer.Take(Filled(100)).has_value());
    EXPECT_FALSE(reducer.Take(Filled(100)).has_value());
    const std::optional<AudioBandLevels> levels = reducer.Take(Filled(100));
    ASSERT_TRUE(levels.has_value());
    for (int32_t level : *levels) EXPECT_EQ(level, 6);
    // A change of sign counts by its size: |-100 - 100| = 200.
    reducer.Take(Filled(-100));
    reducer.Take(Filled(-100));
    EXPECT_EQ((*reducer.Take(Filled(-100)))[0], ((((6 + 800) / 4) + 0) / 4) / 4);
}

TEST(SoundFrameReducer, TheFifthValueOfEachGroupIsNotUsedAndBandsStayApart) {
    SoundFrameReducer reducer;
    Frame frame{};
    frame[4] = 1000;  // band 0's fifth value
    frame[5] = 40;    // band 1's first value
    reducer.Take(frame);
    reducer.Take(frame);
    const AudioBandLevels levels = *reducer.Take(frame);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[1], ((40 / 4) / 4) / 4);
    EXPECT_EQ(levels[2], 0);
}

TEST(SoundFrameReducer, TheLargestSwingsNeitherOverflowNorWrap) {
    SoundFrameReducer reducer;
    const int32_t low = std::numeric_limits<int32_t>::min();
    const int32_t high = std::numeric_limits<int32_t>::max();
    reducer.Take(Filled(low));
    reducer.Take(Filled(high));
    const AudioBandLevels levels = *reducer.Take(Filled(low));
    for (int32_t level : levels) EXPECT_EQ(level, high) << "held at the largest level, never negative";
}

}  // namespace
}  // namespace ivra::light
