/*
 * Returns a device's profile path when it is a KestrelMouseDevice, and an empty string for any
 * other device.
 */
#include "MouseDeviceAccess.h"

#include "drivers/mouse/KestrelMouseDevice.h"

namespace ivra::testing {

std::string MouseProfilePath(KestrelUSBDevice& device) {
    auto* mouse = dynamic_cast<KestrelMouseDevice*>(&device);
    return mouse != nullptr ? mouse->GetProfilePath() : std::string();
}

}  // namespace ivra::testing
