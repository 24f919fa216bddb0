// Where a headset's sound properties live: the sound card's mixer controls
// and the sound server's filters on Linux, or a simulated set in tests. A
// property the backend cannot serve is reported unavailable, never faked.
// The card is found by the USB device that owns the headset's HID node.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ivra {

struct AudioProperty {
    std::string name;
    int min = 0;
    int max = 0;
    bool available = false;
};

class IAudioPropertyBackend {
public:
    virtual ~IAudioPropertyBackend() = default;
    // The properties of the sound device owned by `physicalDevice` (the
    // sysfs path of the USB device); empty when it has none here.
    virtual std::vector<AudioProperty> Properties(const std::string& physicalDevice) = 0;
    virtual std::optional<int> Value(const std::string& physicalDevice, const std::string& name) = 0;
    virtual bool Set(const std::string& physicalDevice, const std::string& name, int value) = 0;
};

}  // namespace ivra
