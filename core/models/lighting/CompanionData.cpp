/*
 * Sizes, checks and decodes the two companion data kinds. CompanionDataSize holds the table of
 * lengths, and CompanionDataProblem turns a mismatch into a message for the sender. The decoders
 * refuse any span whose length is not exactly its kind's.
 */
#include "models/lighting/CompanionData.h"

#include <algorithm>

namespace ivra::light {

size_t CompanionDataSize(uint32_t kind) {
    switch (kind) {
        case kSoundFrameKind: return kSoundFrameBytes;
        case kScreenColourKind: return kScreenColourBytes;
        default: return 0;
    }
}

std::optional<std::string> CompanionDataProblem(uint32_t kind, size_t size) {
    const size_t wanted = CompanionDataSize(kind);
    // A size of 0 marks an unknown kind, so the message names the kinds there are rather than a
    // wanted size.
    if (wanted == 0) {
        return "unknown companion data kind " + std::to_string(kind) + ": 1 is a sound frame, 2 a screen colour";
    }
    if (size == wanted) return std::nullopt;
    const char* what = kind == kSoundFrameKind ? "a sound frame" : "a screen colour";
    return std::string(what) + " (kind " + std::to_string(kind) + ") is " + std::to_string(wanted) + " bytes, not " +
           std::to_string(size);
}

std::optional<SoundFrame> DecodeSoundFrame(std::span<const uint8_t> data) {
    if (data.size() != kSoundFrameBytes) return std::nullopt;
    SoundFrame frame{};
    for (size_t i = 0; i < kSoundFrameValues; ++i) {
        const uint8_t* p = data.data() + i * 4;
        // Little-endian: bytes 01 00 00 80 give 0x80000001, which the cast below turns into
        // -2147483647.
        const uint32_t value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        frame[i] = static_cast<int32_t>(value);
    }
    return frame;
}

std::optional<ScreenColour> DecodeScreenColour(std::span<const uint8_t> data) {
    if (data.size() != kScreenColourBytes) return std::nullopt;
    ScreenColour colour{};
    std::copy_n(data.begin(), kScreenColourBytes, colour.begin());
    return colour;
}

ScreenColour ScreenColourOf(uint8_t red, uint8_t green, uint8_t blue) {
    ScreenColour colour{};
    // Red, green and blue go at bytes 0, 4 and 8, the layout the header gives, and the other bytes
    // stay zero.
    colour[0] = red;
    colour[4] = green;
    colour[8] = blue;
    return colour;
}

}  // namespace ivra::light
