// The mouse's light preview engine: pass pacing by speed, the wave's LED
// offsets, the ripple's nine LED groups and level ring, four-colour
// breathing and blink, the shared steps and recorded playback. Time is a
// ManualClock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "models/lighting/LightTables.h"
#include "models/lighting/MouseEffectEngine.h"
#include "ManualClock.h"

namespace ivra::light {
namespace {

constexpr size_t kMouseLeds = 6;
constexpr Rgb kRed{255, 0, 0};
constexpr uint32_t kGarbage = 0xFFFFFFFFu;

LightInfo Record(uint8_t effect, uint8_t speed = 0, bool multi = false, bool forward = true) {
    LightInfo record{};
    record[info::kSelectItem] = effect;
    record[info::kLight] = 4;
    record[info::kSpeed] = speed;
    record[info::kFx] = forward ? 1 : 0;
    record[info::kMultiColor] = multi ? 1 : 0;
    record[info::kRed] = 255;
    return record;
}

class MouseEffectEngineTest : public ::testing::Test {
protected:
    void Steps(int count) {
        for (int i = 0; i < count; ++i) engine_.Step(colours_);
    }
    void Passes(int count) {
        for (int i = 0; i < count; ++i) {
            engine_.Pass(colours_);
            clock_.Advance(1);
        }
    }
    void Start(const LightInfo& record, size_t leds = kMouseLeds) {
        colours_.assign(leds, kGarbage);
        engine_.Restart(record);
    }

    sim::ManualClock clock_;
    MouseEffectEngine engine_{clock_};
    std::vector<uint32_t> colours_ = std::vector<uint32_t>(kMouseLeds, kGarbage);
};

TEST_F(MouseEffectEngineTest, StepsEveryIntervalOfTheSpeedAndRecordedEveryPass) {
    const unsigned intervals[] = {28, 23, 18, 13, 7};
    for (uint8_t speed = 0; speed < 5; ++speed) {
        SCOPED_TRACE(int{speed});
        for (uint8_t effect : {0, 5, 7, 8}) {
            engine_.Restart(Record(effect, speed));
            EXPECT_EQ(engine_.PassesPerStep(), intervals[speed]);
        }
        Start(Record(3, speed));
        Passes(static_cast<int>(intervals[speed]) - 1);
        EXPECT_EQ(colours_[0], kGarbage);
        Passes(1);
        EXPECT_EQ(colours_[0], PackLed(kRed, 255));
    }
    for (uint8_t effect : {9, 10, 255}) {
        engine_.Restart(Record(effect));
        EXPECT_EQ(engine_.PassesPerStep(), 0u);
    }
}

TEST_F(MouseEffectEngineTest, WaveSetsEachLedSevenFurtherOn) {
    // Multicolour: LED i shows hue phase + 1 + 7i of the 192 hues.
    Start(Record(0, 0, true));
    Steps(1);
    for (size_t i = 0; i < kMouseLeds; ++i) EXPECT_EQ(colours_[i], PackLed(Hue(static_cast<uint8_t>(2 + 7 * i)), 255));
    Start(Record(0, 0, true, false));
    Steps(2);  // phase 190
    for (size_t i = 0; i < kMouseLeds; ++i)
        EXPECT_EQ(colours_[i], PackLed(Hue(static_cast<uint8_t>((191 + 7 * i) % 192)), 255));

    // One colour: LED i at the 96-step curve's entry phase + 1 + 7i.
    Start(Record(0));
    Steps(90);  // phase 90
    for (size_t i = 0; i < kMouseLeds; ++i)
        EXPECT_EQ(colours_[i], PackLed(kRed, Scale(Curve96(static_cast<unsigned>((91 + 7 * i) % 96)), 255)));
    Steps(6);  // the phase wraps at 96
    EXPECT_EQ(colours_[0], PackLed(kRed, Scale(Curve96(1), 255)));
}

TEST_F(MouseEffectEngineTest, RipplePaintsNineGroupsFromTheLevelRing) {
    // After nine forward steps the ring's mark has passed over places 0..8,
    // so group g was lit 9 - g steps ago; each step takes its level down.
    const std::array<uint8_t, 19> levelOfLed = {9,   17,  25,  35, 65, 95, 135, 175, 215, 215,
                                                215, 175, 135, 95, 65, 35, 25,  17,  9};
    for (size_t leds : {size_t{19}, kMouseLeds}) {
        SCOPED_TRACE(leds);
        Start(Record(5), leds);
        Steps(9);
        ASSERT_EQ(colours_.size(), leds);
        for (size_t led = 0; led < leds; ++led)
            EXPECT_EQ(colours_[led], PackLed(kRed, Scale(levelOfLed[led], 255))) << led;
    }

    // Backward, the mark leaves place 0 for place 22: no group is lit again
    // until it comes round to place 8.
    Start(Record(5, 0, false, false), 19);
    Steps(15);
    EXPECT_EQ(LedBrightness(colours_[8]), 0);
    Steps(1);
    EXPECT_EQ(colours_[8], PackLed(kRed, Scale(215, 255)));

    // Multicolour: each group 12 hues after the one before.
    Start(Record(5, 0, true), 19);
    Steps(1);
    EXPECT_EQ(colours_[0], PackLed(Hue(13), Scale(215, 255)));
    EXPECT_EQ(colours_[18], PackLed(Hue(13), Scale(215, 255)));
    EXPECT_EQ(LedColour(colours_[8]), Hue(109));
    EXPECT_EQ(LedColour(colours_[10]), Hue(109));

    // Changing to another effect and back starts the ring afresh; the same
    // effect again keeps it running.
    Start(Record(5), 19);
    Steps(3);
    engine_.ApplyRecord(Record(5, 2));
    Steps(1);
    EXPECT_EQ(LedBrightness(colours_[3]), Scale(215, 255));
    engine_.ApplyRecord(Record(3));
    engine_.ApplyRecord(Record(5));
    Steps(1);
    EXPECT_EQ(LedBrightness(colours_[0]), Scale(215, 255));
    EXPECT_EQ(LedBrightness(colours_[1]), 0);
}

TEST_F(MouseEffectEngineTest, FourColourBreathingTakesTheNextColourAtEachBreath) {
    Start(Record(6, 0, false, false));  // backward: 0 -> 127 -> ... -> 0
    Steps(1);
    EXPECT_EQ(colours_[0], PackLed(FourColour(0), Scale(Curve128(127), 255)));
    Steps(126);  // phase 1
    EXPECT_EQ(LedColour(colours_[5]), FourColour(0));
    Steps(1);  // back at 0: the next colour
    EXPECT_EQ(colours_[5], PackLed(FourColour(1), Scale(Curve128(0), 255)));
    Steps(128 * 3);
    EXPECT_EQ(LedColour(colours_[5]), FourColour(0));
}

TEST_F(MouseEffectEngineTest, FourColourBlinkTogglesByClockTime) {
    Start(Record(7, 4));  // 7 x 200 ms
    Steps(1);
    EXPECT_EQ(colours_[0], PackLed(FourColour(0), 255));
    clock_.Advance(1399);
    Steps(1);
    EXPECT_EQ(colours_[0], PackLed(FourColour(0), 255));
    clock_.Advance(1);
    Steps(1);
    EXPECT_EQ(colours_[0], 0u);
    clock_.Advance(1400);
    Steps(1);
    EXPECT_EQ(colours_[3], PackLed(FourColour(2), 255));
}

TEST_F(MouseEffectEngineTest, SharedStepsAndRecordedPlayback) {
    struct Case {
        const char* name;
        LightInfo record;
        int steps;
        uint32_t expected;
    };
    const Case cases[] = {
        {"colour cycle", Record(1), 3, PackLed(Hue(3), 255)},
        {"breathing top", Record(2), 64, PackLed(kRed, 254)},
        {"steady", Record(3), 1, PackLed(kRed, 255)},
        {"flash", Record(4), 1, PackLed(kRed, 255)},
        {"off", Record(8), 1, 0},
        {"recorded, empty list", Record(9), 1, 0},
    };
    for (const Case& c : cases) {
        Start(c.record);
        Steps(c.steps);
        EXPECT_EQ(colours_[4], c.expected) << c.name;
    }

    RecordedStep blue;
    blue.mode = 1;
    blue.brightness = 4;
    blue.colour = {0, 0, 255};
    blue.timeMs = 100;
    RecordedStep green = blue;
    green.colour = {0, 255, 0};
    engine_.SetRecordedSteps({blue, green});
    Start(Record(9));
    Passes(1);
    EXPECT_EQ(colours_[0], PackLed({0, 0, 255}, 255));
    EXPECT_EQ(engine_.RecordedStepIndex(), 0u);
    clock_.Advance(100);
    Passes(2);
    EXPECT_EQ(engine_.RecordedStepIndex(), 1u);
    EXPECT_EQ(colours_[5], PackLed({0, 255, 0}, 255));
}

}  // namespace
}  // namespace ivra::light
