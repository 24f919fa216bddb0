// The headset's LED output reports: the twelve reports of a frame, the
// values the LEDs get, and when a frame goes out (changed colours, the
// keep-alive, a refused report).
#include <gtest/gtest.h>

#include <vector>

#include "drivers/headset/HeadsetLedReports.h"
#include "models/lighting/LightTables.h"

namespace ivra {
namespace {

uint32_t Led(uint8_t red, uint8_t green, uint8_t blue, uint8_t brightness = 255) {
    return light::PackLed({red, green, blue}, brightness);
}

TEST(HeadsetLedReportsTest, AFrameIsTwelveReportsOfBothDriversAndSixRegisters) {
    // Component c of LED i is 1 + 20c + i.
    HeadsetLedValues values{};
    for (size_t led = 0; led < 13; ++led) {
        for (size_t c = 0; c < 3; ++c) values[3 * led + c] = static_cast<uint8_t>(1 + 20 * c + led);
    }
    const HeadsetLedFrame frame = HeadsetLedReports(values);
    const uint8_t addresses[] = {0x22, 0x44};
    for (size_t r = 0; r < frame.size(); ++r) {
        const HeadsetLedReport& report = frame[r];
        const size_t reg = r % 6;
        const size_t component = reg % 3;
        SCOPED_TRACE(r);
        EXPECT_EQ(report[0], 0xFF);
        EXPECT_EQ(report[1], addresses[r / 6]);
        EXPECT_EQ(report[2], 0xAA + reg);
        EXPECT_EQ(report[3], 0);
        // LED 6 again in byte 10 of the second register.
        const std::vector<size_t> leds =
            reg < 3 ? std::vector<size_t>{0, 1, 2, 3, 4, 5, 6} : std::vector<size_t>{7, 8, 9, 10, 11, 12, 6};
        for (size_t b = 0; b < leds.size(); ++b) EXPECT_EQ(report[4 + b], 1 + 20 * component + leds[b]) << b;
        for (size_t b = 11; b < 17; ++b) EXPECT_EQ(report[b], 0) << b;
    }
}

TEST(HeadsetLedReportsTest, ValuesAreScaledByBrightnessCappedAndOnlyForLedsZeroToTwelve) {
    const struct {
        uint32_t colour;
        uint8_t red;
        uint8_t green;
        uint8_t blue;
    } cases[] = {
        {Led(255, 255, 255), 247, 247, 247},  // 254 capped
        {Led(255, 128, 0, 128), 127, 64, 0},  // x 128 / 256
        {Led(248, 249, 250), 247, 247, 247},  // 247, 248, 249 capped
        {Led(200, 10, 1, 0), 0, 0, 0},        // brightness 0
    };
    for (const auto& c : cases) {
        const HeadsetLedValues values = HeadsetLedValuesOf({c.colour});
        EXPECT_EQ(values[0], c.red) << std::hex << c.colour;
        EXPECT_EQ(values[1], c.green) << std::hex << c.colour;
        EXPECT_EQ(values[2], c.blue) << std::hex << c.colour;
    }
    // A page with more positions: 13 and up are not sent; fewer: the rest dark.
    std::vector<uint32_t> thirteen;
    for (uint8_t i = 0; i < 13; ++i) thirteen.push_back(Led(i, 100, 200));
    std::vector<uint32_t> many = thirteen;
    many.resize(20, Led(255, 255, 255));
    EXPECT_EQ(HeadsetLedValuesOf(many), HeadsetLedValuesOf(thirteen));
    const HeadsetLedValues few = HeadsetLedValuesOf({Led(9, 9, 9), Led(9, 9, 9)});
    for (size_t v = 6; v < few.size(); ++v) EXPECT_EQ(few[v], 0) << v;
}

TEST(HeadsetLedReportsTest, OnlyChangedFramesGoOutAndTheLastAgainAsAKeepAlive) {
    std::vector<std::vector<uint8_t>> sent;
    bool refuse = false;
    HeadsetLedReporter reporter([&](const uint8_t* data, size_t length) {
        if (refuse) return false;
        sent.emplace_back(data, data + length);
        return true;
    });
    const std::vector<uint32_t> red(13, Led(255, 0, 0));
    const std::vector<uint32_t> blue(13, Led(0, 0, 255));

    EXPECT_EQ(reporter.KeepAliveDueMs(), std::nullopt);
    reporter.Offer(red, 1000);
    EXPECT_EQ(sent.size(), 12U);
    EXPECT_EQ(reporter.KeepAliveDueMs(), 1500U);
    // Unchanged: nothing until the keep-alive falls due.
    reporter.Offer(red, 1100);
    reporter.Offer(red, 1499);
    EXPECT_EQ(sent.size(), 12U);
    reporter.Offer(red, 1500);
    EXPECT_EQ(sent.size(), 24U);
    EXPECT_EQ(reporter.Stats().keptAlive, 1U);
    // A brightness change that leaves the sent values as they were is no change.
    reporter.Offer(std::vector<uint32_t>(13, Led(255, 0, 0, 254)), 1600);
    EXPECT_EQ(sent.size(), 24U);
    reporter.Offer(blue, 1601);
    EXPECT_EQ(sent.size(), 36U);
    EXPECT_EQ(sent.back()[2], 0xAF);
    EXPECT_EQ(sent.back()[4], 247);

    // A refused report: the frame counts as not sent and goes out whole at
    // the next offer, changed or not.
    refuse = true;
    reporter.Offer(red, 1700);
    EXPECT_EQ(reporter.Stats().failed, 1U);
    EXPECT_EQ(reporter.KeepAliveDueMs(), std::nullopt);
    refuse = false;
    reporter.Offer(red, 1701);
    EXPECT_EQ(sent.size(), 48U);
    EXPECT_EQ(reporter.Stats().framesSent, 4U);
    EXPECT_EQ(reporter.Stats().unchanged, 3U);
}

}  // namespace
}  // namespace ivra
