// Everything a driver is built from: the HID backend its channels open on,
// the clock its waits use, the audio-property backend (headsets), the input
// sources (recording) and the data roots. One context for every kind, so a
// kind takes what it needs and no factory signature changes for it.
#pragma once

#include <filesystem>
#include <vector>

#include "base/Clock.h"

namespace ivra {

class IHidBackend;
class IAudioPropertyBackend;
class IInputSource;

struct DriverContext {
    explicit DriverContext(IHidBackend& backend, IClock& timeSource = DefaultSystemClock())
        : hid(backend), clock(timeSource) {}

    IHidBackend& hid;
    IClock& clock;
    IAudioPropertyBackend* audio = nullptr;  // null: no sound system reachable
    std::vector<IInputSource*> inputs;       // key capture and recording, in preference order
    std::filesystem::path userDataRoot;
    std::filesystem::path programFolder;
};

}  // namespace ivra
