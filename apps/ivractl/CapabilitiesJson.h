// What a device has (its capabilities) as JSON, for `--json device info`:
// the same names the capabilities use, so scripts and the program agree.
#pragma once

#include <json/value.h>

#include "drivers/DeviceCapabilities.h"

namespace ivra::cli {

Json::Value CapabilitiesJson(const DeviceCapabilities& capabilities);

}  // namespace ivra::cli
