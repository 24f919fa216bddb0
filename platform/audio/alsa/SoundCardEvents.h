// Sound cards coming and going, for the ALSA mixer backend: a descriptor to
// watch, and what happened when it is ready.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ivra {

struct SoundCardChange {
    int index = -1;        // N of cardN
    bool present = false;  // added or changed (true), removed (false)
};

class ISoundCardEvents {
public:
    virtual ~ISoundCardEvents() = default;
    virtual int Descriptor() const = 0;
    // Everything pending on the descriptor; never blocks.
    virtual std::vector<SoundCardChange> Receive() = 0;
};

// A udev monitor on the "sound" subsystem, or null with `why`.
std::unique_ptr<ISoundCardEvents> WatchSoundCards(std::string& why);

}  // namespace ivra
