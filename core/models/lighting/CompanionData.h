// The data the music and screen-colour effects are fed with, from the
// program's own capture or from a companion program: kind 1 is a sound
// frame of 500 signed 32-bit values (2000 bytes), kind 2 a screen colour of
// 24 bytes (bytes 0, 4 and 8 are red, green and blue). Values are
// little-endian. Data of another kind, or of a size other than its kind's,
// is refused whole: a cut or padded frame would light the keys with noise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ivra::light {

inline constexpr uint32_t kSoundFrameKind = 1;
inline constexpr uint32_t kScreenColourKind = 2;
inline constexpr size_t kSoundFrameValues = 500;
inline constexpr size_t kSoundFrameBytes = kSoundFrameValues * 4;
inline constexpr size_t kScreenColourBytes = 24;

using SoundFrame = std::array<int32_t, kSoundFrameValues>;
using ScreenColour = std::array<uint8_t, kScreenColourBytes>;

// Size the kind needs, or 0 for a kind nobody reads.
size_t CompanionDataSize(uint32_t kind);
// What is wrong with `size` bytes of `kind`, in words for the sender; none
// when the data may be decoded.
std::optional<std::string> CompanionDataProblem(uint32_t kind, size_t size);

// Null unless the data has exactly its kind's size.
std::optional<SoundFrame> DecodeSoundFrame(std::span<const uint8_t> data);
std::optional<ScreenColour> DecodeScreenColour(std::span<const uint8_t> data);

// A screen colour from its three components.
ScreenColour ScreenColourOf(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace ivra::light
