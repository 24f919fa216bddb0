/*
 * Parses WAVE bytes by walking their chunks from byte 12. Each format chunk met replaces the
 * format read so far, and the first data chunk ends the walk with a result. ReadFormat checks the
 * fields and resolves the extensible tag to a plain one. SampleAt turns one sample into a float
 * according to its depth, and ParseWav averages the channels of each frame into the mono vector.
 * ReadWavFile limits the file size, reads the whole file and puts the file name in front of any
 * refusal.
 */
#include "audio/WavFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace ivra {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// With this tag the real sample tag is read from the first two bytes of the sub-format.
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The tail of the extensible format's sub-format GUID shared by PCM and float.
constexpr std::array<uint8_t, 14> kSubFormatTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian readers; the caller must have 2 or 4 bytes at p.
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Only the four id characters are compared, not the literal's terminator.
bool IdIs(const uint8_t* p, const char (&id)[5]) {
    return std::memcmp(p, id, 4) == 0;
}

WavRead Refuse(std::string why) {
    return {std::nullopt, std::move(why)};
}

struct Format {
    uint16_t tag = 0;  // kFormatPcm or kFormatFloat once resolved
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

// The format chunk's fields, or the reason it cannot be played.
std::optional<std::string> ReadFormat(std::span<const uint8_t> chunk, Format& format) {
    // The basic 16 bytes hold the tag at 0, channels at 2, rate at 4, block size at 12 and bits at
    // 14; bytes 8..11 are not read.
    if (chunk.size() < 16) return "the format chunk is too short (" + std::to_string(chunk.size()) + " bytes)";
    const uint8_t* p = chunk.data();
    format.tag = Le16(p);
    format.channels = Le16(p + 2);
    format.rate = Le32(p + 4);
    format.blockAlign = Le16(p + 12);
    format.bits = Le16(p + 14);
    if (format.tag == kFormatExtensible) {
        // The extensible part needs 40 bytes in all and a declared extension size of at least 22.
        // The sub-format starts at offset 24, and its bytes after the first two must match
        // kSubFormatTail.
        if (chunk.size() < 40 || Le16(p + 16) < 22) return std::string("the extensible format chunk is too short");
        if (!std::equal(kSubFormatTail.begin(), kSubFormatTail.end(), p + 26)) {
            return std::string("the extensible format's sub-format is neither PCM nor float");
        }
        // From here an extensible chunk passes the same checks as a plain one.
        format.tag = Le16(p + 24);
    }
    if (format.tag != kFormatPcm && format.tag != kFormatFloat) {
        return "sample format " + std::to_string(format.tag) + " is not supported (only PCM and 32-bit float)";
    }
    if (format.tag == kFormatPcm && format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32) {
        return std::to_string(format.bits) + "-bit PCM is not supported (8, 16, 24 or 32 bits)";
    }
    if (format.tag == kFormatFloat && format.bits != 32) {
        return std::to_string(format.bits) + "-bit float is not supported (32 bits only)";
    }
    if (format.channels < 1 || format.channels > kWavMaxChannels) {
        return std::to_string(format.channels) + " channels are not supported (1 to 8)";
    }
    if (format.rate < kWavMinRate || format.rate > kWavMaxRate) {
        return "a rate of " + std::to_string(format.rate) + " samples per second is not supported (8000 to 192000)";
    }
    // Stereo 24-bit needs a 6-byte block, so 24 bits held in 4-byte containers are refused.
    // Because channels and bits are at least 1 and 8, blockAlign is at least 1 for the division in
    // ParseWav.
    if (format.blockAlign != format.channels * (format.bits / 8)) {
        return "the block size " + std::to_string(format.blockAlign) + " does not match " +
               std::to_string(format.channels) + " channels of " + std::to_string(format.bits) + " bits";
    }
    return std::nullopt;
}

float SampleAt(const uint8_t* p, const Format& format) {
    switch (format.bits) {
        // 8-bit samples are unsigned around 128: 0 gives -1 and 255 gives about 0.992.
        case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16: return static_cast<float>(static_cast<int16_t>(Le16(p))) / 32768.0f;
        case 24: {
            // Sign-extend the 24-bit value through the top of a 32-bit one.
            const uint32_t raw = static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                 static_cast<uint32_t>(p[2]) << 24;
            // Bytes 00 00 80 give raw 0x80000000, which the arithmetic shift turns into -8388608,
            // that is -1.0.
            return static_cast<float>(static_cast<int32_t>(raw) >> 8) / 8388608.0f;
        }
        default: break;
    }
    // Only 32-bit samples reach this point: PCM is read as a signed value, and float is copied bit
    // for bit.
    const uint32_t raw = Le32(p);
    if (format.tag == kFormatPcm)
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(raw)) / 2147483648.0);
    float value = 0;
    std::memcpy(&value, &raw, sizeof value);
    // Not-a-number and infinities are silence; louder than full scale is clipped.
    if (!std::isfinite(value)) return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

}  // namespace

WavRead ParseWav(std::span<const uint8_t> bytes) {
    // Twelve bytes cover the RIFF id, its size and the WAVE id.
    if (bytes.size() < 12) return Refuse("too short for a WAV file (" + std::to_string(bytes.size()) + " bytes)");
    if (IdIs(bytes.data(), "RIFX")) return Refuse("big-endian WAV (RIFX) is not supported");
    if (IdIs(bytes.data(), "RF64")) return Refuse("64-bit WAV (RF64) is not supported");
    if (!IdIs(bytes.data(), "RIFF") || !IdIs(bytes.data() + 8, "WAVE")) return Refuse("not a RIFF/WAVE file");

    std::optional<Format> format;
    size_t at = 12;
    // The RIFF size is not trusted: the chunks are walked to the end of the bytes.
    while (bytes.size() - at >= 8) {
        const uint8_t* header = bytes.data() + at;
        // Held in 64 bits so that adding the pad byte cannot overflow.
        const uint64_t declared = Le32(header + 4);
        const size_t start = at + 8;
        const size_t available = bytes.size() - start;
        if (IdIs(header, "fmt ")) {
            // A format chunk must be whole; only a data chunk may be cut.
            if (declared > available) return Refuse("the format chunk runs past the end of the file");
            Format read;
            if (auto problem = ReadFormat(bytes.subspan(start, static_cast<size_t>(declared)), read)) {
                return Refuse(*problem);
            }
            format = read;
        } else if (IdIs(header, "data")) {
            if (!format) return Refuse("the data chunk comes before the format chunk");
            WavSound sound;
            sound.sampleRate = format->rate;
            sound.channels = format->channels;
            sound.bitsPerSample = format->bits;
            sound.floatSamples = format->tag == kFormatFloat;
            sound.cut = declared > available;
            // A data chunk that declares 1000 bytes with only 998 present, in stereo 16-bit
            // (4-byte blocks), keeps 249 frames, drops the last 2 bytes and is marked cut.
            const size_t size = static_cast<size_t>(std::min<uint64_t>(declared, available));
            const size_t frames = size / format->blockAlign;
            const size_t sampleBytes = format->bits / 8;
            sound.mono.resize(frames);
            const uint8_t* data = bytes.data() + start;
            for (size_t f = 0; f < frames; ++f) {
                double sum = 0;
                for (size_t c = 0; c < format->channels; ++c) {
                    sum += SampleAt(data + f * format->blockAlign + c * sampleBytes, *format);
                }
                // Each sample lies in -1..1, so their average does too.
                sound.mono[f] = static_cast<float>(sum / format->channels);
            }
            return {std::move(sound), {}};
        }
        // A chunk that claims more than is left ends the walk and leads to the refusal below.
        if (declared > available) break;
        // Chunks are padded to an even size.
        at = start + static_cast<size_t>(declared) + (declared & 1);
        if (at > bytes.size()) break;
    }
    return Refuse(format ? "no data chunk" : "no format chunk");
}

WavRead ReadWavFile(const std::filesystem::path& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Refuse("cannot read " + path.string() + ": " + error.message());
    // The size is checked before the buffer is allocated.
    if (size > kWavMaxFileBytes) return Refuse(path.string() + " is too large (over 1 GiB)");
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return Refuse("cannot read " + path.string());
    }
    WavRead read = ParseWav(bytes);
    // A successful read keeps an empty error.
    if (!read.sound) read.error = path.filename().string() + ": " + read.error;
    return read;
}

}  // namespace ivra
