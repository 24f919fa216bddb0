// libFuzzer target: any bytes read as a WAV file. A sound that is accepted
// has a supported layout and samples in -1..1; a refused one says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ivra::WavRead read = ivra::ParseWav(std::span<const uint8_t>(data, size));
    if (!read.sound) {
        if (read.error.empty()) __builtin_trap();
        return 0;
    }
    const ivra::WavSound& sound = *read.sound;
    if (sound.sampleRate < ivra::kWavMinRate || sound.sampleRate > ivra::kWavMaxRate) __builtin_trap();
    if (sound.channels < 1 || sound.channels > ivra::kWavMaxChannels) __builtin_trap();
    // No more samples than the bytes could hold.
    if (sound.mono.size() * sound.channels * (sound.bitsPerSample / 8) > size) __builtin_trap();
    for (float sample : sound.mono) {
        if (!std::isfinite(sample) || sample < -1.0f || sample > 1.0f) __builtin_trap();
    }
    return 0;
}
