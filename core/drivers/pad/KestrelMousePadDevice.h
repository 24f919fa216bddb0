// The mouse pad's device object; its protocol, power panel and lights fill
// the operations.
#pragma once

#include "drivers/KestrelUSBDevice.h"

namespace ivra {

class KestrelMousePadDevice : public KestrelUSBDevice {
public:
    explicit KestrelMousePadDevice(const DriverContext& context);
};

}  // namespace ivra
