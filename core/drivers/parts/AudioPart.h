// A headset's sound properties (levels, switches, equaliser bands), served
// by an audio-property backend (the sound system, or a simulated one); the
// properties, their ranges and availability are the device's capabilities.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drivers/DeviceCapabilities.h"

namespace ivra {

class IAudioPart {
public:
    virtual ~IAudioPart() = default;
    virtual std::vector<AudioPropertyCapability> Properties() = 0;
    virtual std::optional<int> Value(const std::string& name) = 0;
    // False when the property is unavailable or the value out of range.
    virtual bool Set(const std::string& name, int value) = 0;
};

}  // namespace ivra
