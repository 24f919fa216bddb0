/*
 * Turns 32-bit pixels, described by channel masks, into 8-bit RGB and feeds a spaced sample of
 * each row into the screen grid. SampleStep picks the spacing, AddPixelRow assembles each sampled
 * pixel in the format's byte order, and ChannelValue scales each masked channel to 0–255.
 */
#include "companion/ScreenPixelFormat.h"

#include <algorithm>
#include <bit>

namespace ivra::companion {

// A mask of 8 or more bits keeps its top 8 bits; a narrower one is scaled with rounding. For a
// 5-bit channel, 31 gives (7905+15)/31 = 255 and 16 gives (4080+15)/31 = 132.
uint8_t ChannelValue(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    const uint32_t largest = (1u << bits) - 1;
    return static_cast<uint8_t>((value * 255 + largest / 2) / largest);
}

void AddPixelRow(light::ScreenGridBuilder& grid, const ScreenPixelFormat& format, const uint8_t* row, uint32_t width,
                 uint32_t y, uint32_t step) {
    step = std::max<uint32_t>(step, 1);
    for (uint32_t x = 0; x < width; x += step) {
        const uint8_t* bytes = row + size_t{x} * 4;
        const uint32_t pixel =
            format.mostSignificantByteFirst
                ? (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3]
                : (uint32_t{bytes[3]} << 24) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[0];
        grid.Add(x, y, ChannelValue(pixel, format.redMask), ChannelValue(pixel, format.greenMask),
                 ChannelValue(pixel, format.blueMask));
    }
}

// Aims at about 32 sampled pixels per cell: 1920 pixels over 16 cells gives 1920/512 = 3. The step
// is never below 1, and zero cells counts as one.
uint32_t SampleStep(uint32_t pixels, size_t cells) {
    constexpr uint32_t kPixelsPerCell = 32;
    const uint64_t wanted = uint64_t{kPixelsPerCell} * std::max<size_t>(cells, 1);
    return std::max<uint32_t>(1, static_cast<uint32_t>(pixels / wanted));
}

}  // namespace ivra::companion
