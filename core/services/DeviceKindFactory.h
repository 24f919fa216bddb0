// Builds the device object of an option row's kind (what the page file's
// root tag does under the GUI).
#pragma once

#include <memory>

#include "discovery/DeviceCatalogue.h"
#include "drivers/KestrelUSBDevice.h"

namespace ivra {

DevicePtr MakeKindDevice(const DeviceOptionRow& option, const DriverContext& context);

}  // namespace ivra
