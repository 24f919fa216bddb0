// A RIFF/WAVE sound read from bytes and mixed down to one channel of
// floats in -1..1: integer PCM of 8, 16, 24 or 32 bits and 32-bit float,
// plain or in the extensible format, 1 to 8 channels, 8000 to 192000
// samples per second. Anything else is refused with the reason.
//
// Nothing in the header is trusted: chunk sizes are checked against the
// bytes that are there, and a data chunk that claims more than the file
// holds is cut to the whole sample frames present.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ivra {

struct WavSound {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;  // in the file; `mono` is their mix
    uint16_t bitsPerSample = 0;
    bool floatSamples = false;
    bool cut = false;  // the data chunk claimed more bytes than the file holds
    std::vector<float> mono;
};

struct WavRead {
    std::optional<WavSound> sound;
    std::string error;  // why there is no sound
};

inline constexpr uint32_t kWavMinRate = 8000;
inline constexpr uint32_t kWavMaxRate = 192000;
inline constexpr uint16_t kWavMaxChannels = 8;
// Larger files are refused rather than read whole into memory.
inline constexpr uintmax_t kWavMaxFileBytes = uintmax_t{1} << 30;

WavRead ParseWav(std::span<const uint8_t> bytes);
WavRead ReadWavFile(const std::filesystem::path& path);

}  // namespace ivra
