/*
 * Tests the screen-colour side of the companion: which screen session the environment selects, how
 * a fixed colour given as six hex digits is parsed and handed on by its source, and how one pixel
 * becomes an RGB cell through a format's channel masks and byte order. Each test walks a table of
 * cases and checks the shown functions' results directly. The session test sets or unsets both
 * WAYLAND_DISPLAY and DISPLAY in every case, so nothing from the real environment or from an
 * earlier case decides the outcome.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EnvironmentOverride.h"
#include "companion/ScreenPixelFormat.h"
#include "companion/ScreenSources.h"

namespace ivra::companion {
namespace {

using Phase = light::FeedSourceState::Phase;

// A non-empty WAYLAND_DISPLAY wins over DISPLAY. An empty one counts as unset, so "" with ":1"
// gives X11, and with neither variable non-empty the result is kNone.
TEST(ScreenSources, TheSessionDecidesWhichScreenSourceThereIs) {
    struct Case {
        const char* wayland;
        const char* display;
        ScreenSessionKind kind;
    };
    const Case cases[] = {{"wayland-0", ":0", ScreenSessionKind::kWaylandPortal},
                          {"wayland-0", nullptr, ScreenSessionKind::kWaylandPortal},
                          {nullptr, ":0", ScreenSessionKind::kX11},
                          {"", ":1", ScreenSessionKind::kX11},
                          {nullptr, nullptr, ScreenSessionKind::kNone},
                          {nullptr, "", ScreenSessionKind::kNone}};
    for (const Case& c : cases) {
        // A fresh override per case. Both variables are then set or unset explicitly, so no
        // earlier case's values leak into this one.
        sim::EnvironmentOverride environment;
        if (c.wayland) environment.Set("WAYLAND_DISPLAY", c.wayland);
        else environment.Unset("WAYLAND_DISPLAY");
        if (c.display) environment.Set("DISPLAY", c.display);
        else environment.Unset("DISPLAY");
        const ScreenSession session = DetectScreenSession();
        // The loop has no case label of its own, so the streamed text names the case, with "-" for
        // an unset variable.
        EXPECT_EQ(session.kind, c.kind) << (c.wayland ? c.wayland : "-") << " " << (c.display ? c.display : "-");
        // Only the kNone result carries a checked detail text.
        if (c.kind == ScreenSessionKind::kNone) {
            EXPECT_EQ(session.detail, "no display: the screen colour needs an X11 or Wayland session");
        }
    }
}

TEST(ScreenSources, AFixedColourIsHandedOnOnceAtStart) {
    // Hex digits are taken in either case: "Ff" parses like "ff".
    EXPECT_EQ(ParseFixedScreenColour("10a0Ff"), light::ScreenColourOf(0x10, 0xa0, 0xff));
    // Exactly six hex digits are accepted. The cases refuse an empty string, five or seven digits,
    // a non-hex 'g', and a leading '#' or '-'.
    for (const char* bad : {"", "10a0f", "10a0ff0", "10a0fg", "#10a0f", "-1a0ff"}) {
        EXPECT_FALSE(ParseFixedScreenColour(bad).has_value()) << bad;
    }

    FixedScreenColourSource source(light::ScreenColourOf(0x10, 0xa0, 0xff));
    std::vector<light::ScreenColour> colours;
    std::vector<light::FeedSourceState> states;
    // Start takes a colour callback and a state callback. For a fixed source the colour callback
    // fires once, during Start itself.
    source.Start([&](const light::ScreenColour& colour) { colours.push_back(colour); },
                 [&](const light::FeedSourceState& state) { states.push_back(state); });
    // The running state's detail spells the colour in upper-case hex, whatever case was parsed.
    const light::FeedSourceState running{Phase::kRunning, "fixed colour 10A0FF"};
    EXPECT_EQ(source.State(), running);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0], light::ScreenColourOf(0x10, 0xa0, 0xff));
    source.Stop();
    // Exactly two state notifications arrive: running at start, then a default-constructed state
    // on Stop.
    EXPECT_EQ(states, (std::vector<light::FeedSourceState>{running, {}}));
}

// One pixel (red 0x10, green 0x20, blue 0x30) in each layout screens and
// video streams use.
TEST(ScreenSources, PixelsAreReadThroughTheirChannelMasksAndByteOrder) {
    // The format's first three fields are the red, green and blue masks. The fourth is set only in
    // the case named most significant byte first. Worked example, BGRx: the bytes 30 20 10 99 make
    // the word 0x99102030, and the red mask 0x00ff0000 picks 0x10.
    struct Case {
        std::string name;
        ScreenPixelFormat format;
        std::vector<uint8_t> bytes;  // one pixel in memory
    };
    const Case cases[] = {
        {"BGRx", {0x00ff0000, 0x0000ff00, 0x000000ff, false}, {0x30, 0x20, 0x10, 0x99}},
        {"RGBx", {0x000000ff, 0x0000ff00, 0x00ff0000, false}, {0x10, 0x20, 0x30, 0x99}},
        {"xRGB", {0x0000ff00, 0x00ff0000, 0xff000000, false}, {0x99, 0x10, 0x20, 0x30}},
        {"X11 most significant byte first", {0x00ff0000, 0x0000ff00, 0x000000ff, true}, {0x99, 0x10, 0x20, 0x30}},
        // 10 bits a channel: the top 8 bits count.
        {"10-bit", {0x3ff00000, 0x000ffc00, 0x000003ff, false}, {0xc0, 0x00, 0x02, 0x04}},
    };
    for (const Case& c : cases) {
        // A new builder per case, so each case's cell is checked on its own.
        light::ScreenGridBuilder grid(1, 1, 1, 1);
        AddPixelRow(grid, c.format, c.bytes.data(), 1, 0, 1);
        // Every layout must give the same cell. For the 10-bit case, the bytes c0 00 02 04 form
        // the word 0x040200c0. Red is 64 within its mask, and dropping two bits gives 0x10. Green
        // is 128, giving 0x20, and blue is 192, giving 0x30.
        EXPECT_EQ(grid.Grid().At(0, 0), (light::RgbCell{0x10, 0x20, 0x30})) << c.name;
    }
    EXPECT_EQ(ChannelValue(0x1f, 0x1f), 255) << "5 bits scale to 8";
    // A 5-bit channel at 16 of 31 is about 131.6 of 255, and the expected value is 132.
    EXPECT_EQ(ChannelValue(0x10, 0x1f), 132);
    // An empty mask yields 0 whatever the pixel holds.
    EXPECT_EQ(ChannelValue(0xffffffff, 0), 0);
}

}  // namespace
}  // namespace ivra::companion
