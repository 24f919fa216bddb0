// The device kinds the --simulate option names, by kind name: one row per
// kind name of the program (and the receivers the simulator adds), with how
// to build its simulated device, or none yet. The names are plain text so
// that the simulator does not depend on the layers above it; a test holds
// them to the kind registry's names.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace ivra::sim {

class SimDevice;

struct SimulatedKind {
    std::string_view kindName;  // the kind's name
    std::string_view alias;     // a second accepted name, or empty
    // Builds the device, loading `file` (a JSON device file) when not empty;
    // null with the reason in `error` when the file is at fault. Null when
    // the kind has no simulated device yet.
    std::shared_ptr<SimDevice> (*make)(const std::string& file, std::string& error) = nullptr;
    // Catalogue rows the device needs that the shipped catalogue does not
    // hold (a document in the user catalogue's form), added in memory only;
    // null when none.
    const char* catalogueRows = nullptr;
    // The simulated device's own kind (SimDevice::Kind()) that a device
    // file of this kind sets up: a receiver's files set up the device
    // behind it.
    std::string_view deviceKind;
};

std::span<const SimulatedKind> AllSimulatedKinds();

// The row named `name` or its alias, without regard to case; nullptr if none.
const SimulatedKind* FindSimulatedKind(std::string_view name);

// The names in table order for messages: "a, b, c or d".
std::string SimulatedKindNamesText();

}  // namespace ivra::sim
