/*
 * Exactly "default" picks the sound server's monitor; any other string, even an empty one, is
 * opened as a WAV file.
 */
#include "companion/SoundSources.h"

#include "companion/PulseMonitorSoundSource.h"
#include "companion/WavFileSoundSource.h"

namespace ivra::companion {

std::unique_ptr<light::ISoundFrameSource> MakeSoundSource(const std::string& source) {
    if (source == kDefaultSoundSource) return std::make_unique<PulseMonitorSoundSource>();
    return std::make_unique<WavFileSoundSource>(source);
}

}  // namespace ivra::companion
