// WAV files read from bytes: every accepted sample format mixed to one
// channel, and the files that must be refused, each with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "TemporaryFolder.h"
#include "audio/WavFile.h"

namespace ivra {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(Bytes& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void PutId(Bytes& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}
void PutFloat(Bytes& out, float value) {
    uint32_t raw = 0;
    std::memcpy(&raw, &value, 4);
    Put32(out, raw);
}

struct Layout {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    int blockAlign = -1;      // -1: channels x bits / 8
    bool extensible = false;  // tag goes into the sub-format
    uint8_t guidByte = 0x10;  // byte 4 of the sub-format's tail; 0x10 is valid
    int dataSizeDelta = 0;    // added to the data chunk's declared size
    bool formatChunk = true;
    bool dataChunk = true;
    bool dataFirst = false;
    bool oddChunkBefore = false;  // an odd-sized chunk (and its pad byte) before the data
};

Bytes Wav(const Layout& layout, const Bytes& data) {
    Bytes format;
    const uint16_t blockAlign = layout.blockAlign >= 0 ? static_cast<uint16_t>(layout.blockAlign)
                                                       : static_cast<uint16_t>(layout.channels * layout.bits / 8);
    Put16(format, layout.extensible ? 0xFFFE : layout.tag);
    Put16(format, layout.channels);
    Put32(format, layout.rate);
    Put32(format, layout.rate * blockAlign);
    Put16(format, blockAlign);
    Put16(format, layout.bits);
    if (layout.extensible) {
        Put16(format, 22);
        Put16(format, layout.bits);
        Put32(format, 3);
        Put16(format, layout.tag);
        const uint8_t tail[14] = {0, 0, 0, 0, layout.guidByte, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        format.insert(format.end(), tail, tail + 14);
    }
    Bytes body;
    PutId(body, "WAVE");
    auto putFormat = [&] {
        if (!layout.formatChunk) return;
        PutId(body, "fmt ");
        Put32(body, static_cast<uint32_t>(format.size()));
        body.insert(body.end(), format.begin(), format.end());
    };
    auto putData = [&] {
        if (!layout.dataChunk) return;
        PutId(body, "data");
        Put32(body, static_cast<uint32_t>(static_cast<int64_t>(data.size()) + layout.dataSizeDelta));
        body.insert(body.end(), data.begin(), data.end());
    };
    if (layout.dataFirst) putData();
    putFormat();
    if (layout.oddChunkBefore) {
        PutId(body, "LIST");
        Put32(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0});
    }
    if (!layout.dataFirst) putData();
    Bytes file;
    PutId(file, "RIFF");
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes Pcm16(std::initializer_list<int16_t> values) {
    Bytes out;
    for (int16_t v : values) Put16(out, static_cast<uint16_t>(v));
    return out;
}

TEST(WavFileTest, EverySampleFormatMixesToOneChannel) {
    Bytes floats;
    for (float v : {0.25f, std::numeric_limits<float>::quiet_NaN(), 2.0f, -std::numeric_limits<float>::infinity()}) {
        PutFloat(floats, v);
    }
    Bytes stereoFloats;
    for (float v : {0.5f, -0.5f, 1.0f, 0.0f}) PutFloat(stereoFloats, v);
    struct Case {
        const char* name;
        Layout layout;
        Bytes data;
        std::vector<float> mono;
    };
    const Case cases[] = {
        {"8-bit", {.bits = 8}, {128, 255, 0}, {0.0f, 127.0f / 128, -1.0f}},
        {"16-bit", {}, Pcm16({0, 16384, -32768}), {0.0f, 0.5f, -1.0f}},
        {"24-bit", {.bits = 24}, {0, 0, 0x40, 0, 0, 0x80, 0xFF, 0xFF, 0xFF}, {0.5f, -1.0f, -1.0f / 8388608}},
        {"32-bit integer", {.bits = 32}, {0, 0, 0, 0x40, 0, 0, 0, 0x80}, {0.5f, -1.0f}},
        // Not-a-number and infinity are silence, beyond full scale is clipped.
        {"32-bit float", {.tag = 3, .bits = 32}, floats, {0.25f, 0.0f, 1.0f, 0.0f}},
        {"16-bit stereo", {.channels = 2}, Pcm16({16384, -16384, 32767, 32767}), {0.0f, 32767.0f / 32768}},
        {"extensible float stereo",
         {.tag = 3, .channels = 2, .bits = 32, .extensible = true},
         stereoFloats,
         {0.0f, 0.5f}},
        {"8 channels", {.channels = 8, .bits = 8}, Bytes(8, 255), {127.0f / 128}},
        {"a padded odd chunk before the data", {.oddChunkBefore = true}, Pcm16({16384}), {0.5f}},
        // The declared size runs past the end: cut to the whole frames there.
        {"cut data", {.channels = 2, .dataSizeDelta = 1000}, Pcm16({16384, 16384, 100}), {0.5f}},
        {"slowest rate", {.rate = 8000}, Pcm16({0}), {0.0f}},
        {"fastest rate", {.rate = 192000}, Pcm16({0}), {0.0f}},
    };
    for (const Case& c : cases) {
        const WavRead read = ParseWav(Wav(c.layout, c.data));
        ASSERT_TRUE(read.sound) << c.name << ": " << read.error;
        EXPECT_EQ(read.sound->sampleRate, c.layout.rate) << c.name;
        EXPECT_EQ(read.sound->channels, c.layout.channels) << c.name;
        EXPECT_EQ(read.sound->cut, c.layout.dataSizeDelta > 0) << c.name;
        ASSERT_EQ(read.sound->mono.size(), c.mono.size()) << c.name;
        for (size_t i = 0; i < c.mono.size(); ++i)
            EXPECT_FLOAT_EQ(read.sound->mono[i], c.mono[i]) << c.name << " " << i;
    }
}

TEST(WavFileTest, RefusesWhatItCannotPlayAndSaysWhy) {
    const Bytes one = Pcm16({1});
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    const Bytes good = Wav({}, one);
    Bytes rifx = good;
    std::memcpy(rifx.data(), "RIFX", 4);
    Bytes notWave = good;
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    Bytes cutFormat(good.begin(), good.begin() + 30);
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"not RIFF", Bytes(64, 'x'), "not a RIFF/WAVE"},
        {"RIFF but not WAVE", notWave, "not a RIFF/WAVE"},
        {"big-endian", rifx, "RIFX"},
        {"format chunk cut", cutFormat, "past the end"},
        {"ADPCM", Wav({.tag = 2, .bits = 4}, one), "sample format 2"},
        {"12-bit", Wav({.bits = 12, .blockAlign = 2}, one), "12-bit PCM"},
        {"64-bit float", Wav({.tag = 3, .bits = 64}, Bytes(8, 0)), "64-bit float"},
        {"no channels", Wav({.channels = 0, .blockAlign = 2}, one), "0 channels"},
        {"9 channels", Wav({.channels = 9}, Bytes(18, 0)), "9 channels"},
        {"rate too low", Wav({.rate = 7999}, one), "7999"},
        {"rate too high", Wav({.rate = 192001}, one), "192001"},
        {"block size wrong", Wav({.blockAlign = 3}, one), "block size 3"},
        {"extensible of another kind", Wav({.extensible = true, .guidByte = 0x11}, one), "sub-format"},
        {"data before format", Wav({.dataFirst = true}, one), "before the format"},
        {"no format", Wav({.formatChunk = false, .dataChunk = false}, one), "no format chunk"},
        {"no data", Wav({.dataChunk = false}, one), "no data chunk"},
    };
    for (const Case& c : cases) {
        const WavRead read = ParseWav(c.file);
        EXPECT_FALSE(read.sound) << c.name;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.name << ": " << read.error;
    }
}

TEST(WavFileTest, FilesAreReadWholeAndMissingOnesNamed) {
    sim::TemporaryFolder folder("ivra-wav");
    const auto path = folder.Path() / "tone.wav";
    const Bytes file = Wav({}, Pcm16({16384, -16384}));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    const WavRead read = ReadWavFile(path);
    ASSERT_TRUE(read.sound) << read.error;
    EXPECT_EQ(read.sound->mono, (std::vector<float>{0.5f, -0.5f}));

    const WavRead missing = ReadWavFile(folder.Path() / "absent.wav");
    EXPECT_FALSE(missing.sound);
    EXPECT_NE(missing.error.find("absent.wav"), std::string::npos) << missing.error;
    const WavRead folderRead = ReadWavFile(folder.Path());
    EXPECT_FALSE(folderRead.sound);
}

}  // namespace
}  // namespace ivra
