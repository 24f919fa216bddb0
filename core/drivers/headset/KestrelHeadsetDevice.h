// The headset's device object; its reports, audio settings and lights fill
// the operations. Its sound properties come from the context's
// audio-property backend.
#pragma once

#include "drivers/KestrelUSBDevice.h"

namespace ivra {

class KestrelHeadsetDevice : public KestrelUSBDevice {
public:
    explicit KestrelHeadsetDevice(const DriverContext& context);
};

}  // namespace ivra
