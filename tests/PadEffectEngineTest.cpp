// The mouse pad's light effect engine over its 15 LEDs: the recorded list
// behind effect 5, the two ripples and the wave it shares with the mouse.
// Time is a ManualClock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "models/lighting/LightTables.h"
#include "models/lighting/MouseEffectEngine.h"
#include "models/lighting/PadEffectEngine.h"
#include "ManualClock.h"

namespace ivra::light {
namespace {

// The pad's LED count; the frames indexed below run 0..14.
constexpr size_t kPadLeds = 15;

// Builds a light record with every byte zero except the ones set here: level 4, speed 4, the
// direction flag (1 forward, 0 backward), the multi-colour flag and a green channel of 255. The
// single-colour effects in these tests therefore paint pure green (0,255,0).
LightInfo Record(uint8_t effect, bool multi = false, bool forward = true) {
    LightInfo record{};
    record[info::kSelectItem] = effect;
    record[info::kLight] = 4;
    record[info::kSpeed] = 4;
    record[info::kFx] = forward ? 1 : 0;
    record[info::kMultiColor] = multi ? 1 : 0;
    record[info::kGreen] = 255;
    return record;
}

class PadEffectEngineTest : public ::testing::Test {
protected:
    // Calls Step count times and copies colours_ after each, so frames[i] is the state after i+1
    // steps. colours_ is not reset between calls, so each step starts from the previous one's
    // output.
    std::vector<std::vector<uint32_t>> Steps(int count) {
        std::vector<std::vector<uint32_t>> frames;
        for (int i = 0; i < count; ++i) {
            engine_.Step(colours_);
            frames.push_back(colours_);
        }
        return frames;
    }

    sim::ManualClock clock_;
    PadEffectEngine engine_{clock_};
    // Filled with 0xFFFFFFFF rather than 0, so the checks that expect 0 (the dark effect 5, LED 0
    // of the paired ripple) pass only if the engine writes those entries itself.
    std::vector<uint32_t> colours_ = std::vector<uint32_t>(kPadLeds, 0xFFFFFFFFu);
};

TEST_F(PadEffectEngineTest, EffectFivePlaysTheRecordedListOnEveryPass) {
    RecordedStep blue;
    blue.mode = 1;  // steady
    blue.brightness = 4;
    blue.colour = {0, 0, 255};
    blue.timeMs = 1000;
    engine_.SetRecordedSteps({blue});
    engine_.Restart(Record(5));
    // Here the test drives the recorded list through Pass directly rather than through Step.
    EXPECT_EQ(engine_.PassesPerStep(), 0u);
    engine_.Pass(colours_);
    // Every LED takes the recorded step's blue, not the record's green.
    for (const uint32_t led : colours_) EXPECT_EQ(LedColour(led), (Rgb{0, 0, 255}));
    // Without a list effect 5 is dark, never a built-in step.
    engine_.SetRecordedSteps({});
    // The list is cleared without a Restart, so the same running effect 5 must go dark on its next
    // pass.
    engine_.Pass(colours_);
    for (const uint32_t led : colours_) EXPECT_EQ(led, 0u);
}

TEST_F(PadEffectEngineTest, PairedRippleLightsBothLedsOfEachPairAlike) {
    // All four combinations of the multi-colour and direction flags, each from a fresh Restart.
    for (const bool multi : {false, true}) {
        for (const bool forward : {false, true}) {
            engine_.Restart(Record(7, multi, forward));
            bool lit = false;
            for (const std::vector<uint32_t>& frame : Steps(40)) {
                // Pair g is LEDs g+1 and 14-g: g=0 pairs 1 with 14, g=6 pairs 7 with 8, so the
                // seven pairs cover LEDs 1..14.
                for (size_t g = 0; g < 7; ++g) EXPECT_EQ(frame[g + 1], frame[14 - g]) << "pair " << g;
                // LED 0 belongs to no pair.
                EXPECT_EQ(frame[0], 0u);
                for (size_t g = 0; g < 7; ++g) {
                    const uint32_t led = frame[g + 1];
                    lit = lit || LedBrightness(led) != 0;
                    // A lit LED is never black: the first round has colours too.
                    if (LedBrightness(led) != 0) {
                        EXPECT_NE(LedColour(led), (Rgb{0, 0, 0})) << "pair " << g;
                    }
                }
            }
            // Without this check, a ripple that stayed dark for all 40 steps would pass every pair
            // check above.
            EXPECT_TRUE(lit) << "multi " << multi << " forward " << forward;
        }
    }
}

TEST_F(PadEffectEngineTest, RippleRunsOverEveryLedInTurn) {
    struct Case {
        bool forward;
        std::vector<size_t> order;  // the LEDs in the order they light up
    };
    const std::vector<Case> cases = {
        {true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {false, {0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        engine_.Restart(Record(6, false, c.forward));
        std::vector<size_t> order;
        // Starts at 0 so that an LED already lit in the first frame counts as rising.
        std::vector<uint32_t> previous(kPadLeds, 0);
        // The mark moves every second step round 23 places.
        for (const std::vector<uint32_t>& frame : Steps(2 * 23)) {
            for (size_t i = 0; i < kPadLeds; ++i) {
                // An LED is appended each time its brightness rises over the previous frame. An
                // LED that rose twice would appear twice, so matching the 15-entry order also
                // shows each LED lights exactly once in these 46 steps.
                if (LedBrightness(frame[i]) > LedBrightness(previous[i])) order.push_back(i);
                // multi is false, so every LED keeps the record's single green colour.
                EXPECT_EQ(LedColour(frame[i]), (Rgb{0, 255, 0}));
            }
            previous = frame;
        }
        EXPECT_EQ(order, c.order) << "forward " << c.forward;
    }
}

TEST_F(PadEffectEngineTest, WaveIsTheMousesWave) {
    // Shares clock_ with the pad engine, so both see the same time.
    MouseEffectEngine mouse(clock_);
    std::vector<uint32_t> mouseColours(kPadLeds, 0);
    for (const bool multi : {false, true}) {
        engine_.Restart(Record(0, multi));
        mouse.Restart(Record(0, multi));
        for (int i = 0; i < 5; ++i) {
            engine_.Step(colours_);
            mouse.Step(mouseColours);
            // The vectors start different (0xFFFFFFFF and 0), so any entry that one engine left
            // unwritten would make them differ.
            EXPECT_EQ(colours_, mouseColours) << "multi " << multi << " step " << i;
        }
    }
}

}  // namespace
}  // namespace ivra::light
