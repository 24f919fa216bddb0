// Writing a simulated device file (sim/README.md, "Device file") from what
// was read of a device, so that `--simulate KIND:FILE` replays the device
// as it was. The file names its kind and says which program took it and
// when; the reader accepts both keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

namespace ivra::sim {

// A device file's contents; what is absent is left out of the file, so the
// simulator keeps its factory contents there.
struct SimDeviceFileContents {
    std::string kind;     // a --simulate kind name
    std::string program;  // the version of the program that took it
    std::string taken;    // when, UTC: "2026-12-14T07:10:43Z"
    std::optional<std::vector<uint8_t>> infoBlock;
    std::optional<std::vector<uint8_t>> keyTable;
    std::optional<std::vector<uint8_t>> ledMap;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> data;  // offset and bytes of data memory
    std::optional<std::vector<uint8_t>> power;
    std::optional<uint16_t> versionNumber;
    std::optional<uint16_t> productId;
    std::optional<bool> receiverLinked;

    // The headset's sound card, by "capture/NAME" and "playback/NAME".
    struct Audio {
        std::vector<std::pair<std::string, double>> values;
        std::vector<std::string> failing;
        std::vector<std::pair<std::string, std::string>> unavailable;  // with the reason
        std::optional<std::array<uint32_t, 3>> captureFeatures;
        std::optional<std::array<uint32_t, 3>> playbackFeatures;
    };
    std::optional<Audio> audio;
};

Json::Value SimDeviceFileJson(const SimDeviceFileContents& contents);

// The same as indented JSON text ending in a newline.
std::string SimDeviceFileText(const SimDeviceFileContents& contents);

}  // namespace ivra::sim
