// What a catalogue option row says about one model beyond its protocol: the
// effects it offers (by index), whether it has per-LED colours, and the
// highest brightness and speed. Fields left empty keep what the protocol
// offers; a driver's capabilities are narrowed by them.
#pragma once

#include <optional>
#include <vector>

namespace ivra {

struct CapabilityLimits {
    std::optional<std::vector<int>> effects;
    std::optional<bool> perLedColours;
    std::optional<int> maxBrightness;
    std::optional<int> maxSpeed;
    bool operator==(const CapabilityLimits&) const = default;
};

}  // namespace ivra
