// How 32-bit pixels hold their colour (the channel masks and the byte
// order), and the reading of rows of such pixels into a screen grid. Shared
// by the X11 screen and the screen-cast video stream.
#pragma once

#include <cstdint>

#include "models/lighting/ScreenColourReducer.h"

namespace ivra::companion {

struct ScreenPixelFormat {
    uint32_t redMask = 0x00ff0000;
    uint32_t greenMask = 0x0000ff00;
    uint32_t blueMask = 0x000000ff;
    bool mostSignificantByteFirst = false;  // the byte order of a pixel in memory
};

// The 8-bit value of the channel `mask` selects (masks wider or narrower
// than 8 bits are scaled); 0 for an empty mask.
uint8_t ChannelValue(uint32_t pixel, uint32_t mask);

// Adds every `step`-th pixel of one picture row (`width` pixels of 4 bytes,
// picture row `y`) to the grid.
void AddPixelRow(light::ScreenGridBuilder& grid, const ScreenPixelFormat& format, const uint8_t* row, uint32_t width,
                 uint32_t y, uint32_t step);

// Every how many pixels (and rows) a picture is read so that each grid cell
// still gets about 32 x 32 of them: reading all of a large screen ten times
// a second would cost more than the colour is worth.
uint32_t SampleStep(uint32_t pixels, size_t cells);

}  // namespace ivra::companion
