// Finds the ALSA sound card of a USB headset by the USB device that owns its
// HID node (the HID backend's `physicalDevice`, a folder under /sys/devices):
// the card is the `sound/cardN` folder under one of that device's
// interfaces, and /proc/asound/cardN/usbid must name the same vendor and
// product as the device's idVendor/idProduct. Both roots can be moved for
// tests (a fake tree).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ivra {

struct SoundCard {
    int index = -1;     // N of cardN, hw:N
    std::string id;     // /proc/asound/cardN/id, "Headset"
    std::string name;   // the card's long name for messages, "USB Headset"
    std::string usbId;  // "0c76:1630"
};

class SoundCardLocator {
public:
    SoundCardLocator(std::filesystem::path sysRoot = "/sys", std::filesystem::path procRoot = "/proc");

    // The card of the USB device at `physicalDevice` (a path under the sys
    // root, as the HID backend gives it), or nullopt with `why` set:
    // "the headset's USB device has no sound card", "card 2's USB id
    // 046d:0a44 is not the headset's 0c76:1630", ...
    std::optional<SoundCard> Find(const std::string& physicalDevice, std::string& why) const;

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path procRoot_;
};

}  // namespace ivra
