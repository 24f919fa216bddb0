// Writing a device snapshot as a simulated device file (sim/README.md,
// "Device file"), so that `--simulate KIND:FILE` replays the device as it
// was read. The file names its kind and says which program took it and
// when; the reader accepts both keys.
#pragma once

#include <string>

#include <json/value.h>

namespace ivra {
struct DeviceSnapshot;
}

namespace ivra::sim {

// Who took a snapshot and when, for the file's "snapshot" key.
struct SnapshotStamp {
    std::string program;  // the program's version
    std::string taken;    // UTC time, "2026-12-14T07:10:43Z"
};

// The device file of what the snapshot read: the parts it could not read
// are left out, so the simulator keeps its factory contents there.
Json::Value SimDeviceFileJson(const DeviceSnapshot& snapshot, const SnapshotStamp& stamp);

// The same as indented JSON text ending in a newline.
std::string SimDeviceFileText(const DeviceSnapshot& snapshot, const SnapshotStamp& stamp);

}  // namespace ivra::sim
