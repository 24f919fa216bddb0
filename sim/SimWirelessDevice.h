// What a simulated receiver needs of the wireless device behind it: the
// device itself (its identity and interfaces, which the receiver mirrors),
// the interface that carries command frames and events, and the firmware
// that answers the frames the receiver forwards. The device's own reports
// reach the host through the receiver by its relay (SimDevice::SetRelay).
#pragma once

#include <cstdint>

namespace ivra::sim {

class SimCommandFirmware;
class SimDevice;

class SimWirelessDevice {
public:
    virtual ~SimWirelessDevice() = default;

    virtual SimDevice& Device() = 0;
    virtual uint16_t CommandInterface() const = 0;
    virtual SimCommandFirmware& Firmware() = 0;
};

}  // namespace ivra::sim
