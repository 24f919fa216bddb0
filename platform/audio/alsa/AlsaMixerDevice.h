// The mixer of a real sound card ("hw:N") through alsa-lib's simple mixer.
#pragma once

#include <memory>
#include <string>

#include "MixerDevice.h"

namespace ivra {

// Opens the simple mixer of `card` (hw:<index>), or null with `why` naming
// the failed call and alsa-lib's message.
std::unique_ptr<IMixerDevice> OpenAlsaMixer(const SoundCard& card, std::string& why);

}  // namespace ivra
