// The sound source a setting names: "default" is what the computer plays
// (the sound server's monitor of the default output); anything else is the
// path of a WAV file to play once.
#pragma once

#include <memory>
#include <string>

#include "models/lighting/CompanionSources.h"

namespace ivra::companion {

inline constexpr const char* kDefaultSoundSource = "default";

std::unique_ptr<light::ISoundFrameSource> MakeSoundSource(const std::string& source);

}  // namespace ivra::companion
