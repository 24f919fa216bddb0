// What applying a profile (or part of one) to a device did: for each part,
// whether it was written, had nothing to write, could not be written while
// the device is away, or failed, and why. One typed answer for every front
// end, so that none decodes a transport's result code.
#pragma once

#include <string>
#include <vector>

namespace ivra {

// The parts of a device's settings that are written separately.
enum class DevicePart { kProfile, kSettings, kMacros, kKeys, kLight, kRecoil };

enum class PartOutcome {
    kWritten,         // sent to the device (or loaded, for the profile)
    kNothingToWrite,  // nothing to send (no macros; a device with no such part)
    kAway,            // the device is not connected: nothing was sent
    kRefused,         // not sent, on purpose: see reason (no key table read; too many macro events)
    kFailed,          // the device did not take it, or the data could not be read: see reason
};

struct PartResult {
    DevicePart part = DevicePart::kProfile;
    PartOutcome outcome = PartOutcome::kWritten;
    std::string reason;  // empty when written
    int excess = 0;      // macros refused: how many events do not fit into the device

    PartResult() = default;
    explicit PartResult(DevicePart which) : part(which) {}

    bool Ok() const { return outcome == PartOutcome::kWritten || outcome == PartOutcome::kNothingToWrite; }
};

struct ApplyResult {
    std::vector<PartResult> parts;  // in the order they were applied

    // Nothing failed or was refused (a device away counts as not failed: a
    // profile applied while it is away reaches it at the next connection).
    bool Ok() const;
    // Every part reached the device.
    bool AllWritten() const;
    // The result of `part`, or null when it was not applied.
    const PartResult* Find(DevicePart part) const;
    void Add(PartResult result) { parts.push_back(std::move(result)); }
    // One line per part that was not written: "macros: <reason>".
    std::string Describe() const;
};

const char* PartName(DevicePart part);

}  // namespace ivra
