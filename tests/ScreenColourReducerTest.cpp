#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "models/lighting/ScreenColourReducer.h"

namespace ivra::light {
namespace {

using Painter = std::function<RgbCell(uint32_t x, uint32_t y)>;

// A 160 x 90 picture painted pixel by pixel, through the grid builder.
ScreenGrid Picture(const Painter& paint) {
    ScreenGridBuilder builder(160, 90);
    for (uint32_t y = 0; y < 90; ++y) {
        for (uint32_t x = 0; x < 160; ++x) {
            const RgbCell pixel = paint(x, y);
            builder.Add(x, y, pixel.red, pixel.green, pixel.blue);
        }
    }
    return builder.Grid();
}

TEST(ScreenColourReducer, PicturesGiveTheirOneColour) {
    const RgbCell black{};
    const RgbCell red{200, 0, 0};
    const RgbCell blue{0, 0, 200};
    const RgbCell teal{0, 120, 140};
    struct Case {
        std::string name;
        Painter paint;
        RgbCell expected;
    };
    const Case cases[] = {
        {"uniform", [&](uint32_t, uint32_t) { return teal; }, teal},
        // Bars of 20 rows above and below (more than two grid rows each).
        {"letterboxed film", [&](uint32_t, uint32_t y) { return y < 20 || y >= 70 ? black : red; }, red},
        {"pillarboxed film", [&](uint32_t x, uint32_t) { return x < 30 || x >= 130 ? black : blue; }, blue},
        {"boxed on all sides",
         [&](uint32_t x, uint32_t y) { return y < 20 || y >= 70 || x < 30 || x >= 130 ? black : teal; }, teal},
        {"half red, half blue", [&](uint32_t x, uint32_t) { return x < 80 ? red : blue; }, RgbCell{100, 0, 100}},
        {"all black", [&](uint32_t, uint32_t) { return black; }, black},
        // Near-black bars (a film's grey black) go too.
        {"dark grey bars",
         [&](uint32_t, uint32_t y) {
             return y < 20 || y >= 70 ? RgbCell{15, 15, 20} : red;
         },
         red},
        // A dark middle is part of the picture, not a bar: it darkens the mean.
        {"dark middle row",
         [&](uint32_t, uint32_t y) {
             return y >= 40 && y < 50 ? black : RgbCell{90, 90, 90};
         },
         RgbCell{80, 80, 80}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReduceScreenGrid(Picture(c.paint)), c.expected) << c.name;
    }
}

TEST(ScreenColourReducer, CellsAreTheMeansOfTheirPixelsAndEmptyGridsAreBlack) {
    // A 32 x 18 picture: each cell of the 16 x 9 grid covers 2 x 2 pixels.
    ScreenGridBuilder builder(32, 18);
    builder.Add(0, 0, 100, 0, 0);
    builder.Add(1, 1, 201, 0, 0);
    builder.Add(31, 17, 0, 0, 7);
    builder.Add(32, 0, 255, 255, 255);  // outside: ignored
    const ScreenGrid grid = builder.Grid();
    EXPECT_EQ(grid.At(0, 0), (RgbCell{151, 0, 0}));  // rounded mean of the pixels given
    EXPECT_EQ(grid.At(15, 8), (RgbCell{0, 0, 7}));
    EXPECT_EQ(grid.At(1, 0), RgbCell{});  // no pixel: black

    EXPECT_EQ(ReduceScreenGrid(ScreenGrid{}), RgbCell{});
    EXPECT_EQ(ReduceScreenGrid(ScreenGrid{2, 2, {}}), RgbCell{}) << "cells missing";
}

}  // namespace
}  // namespace ivra::light
