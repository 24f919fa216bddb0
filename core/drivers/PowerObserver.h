// Who hears every power record a device reads: the device model passes the
// readings on to the front end's battery watch. Called on the thread that
// read the record (the owner thread for the power timer and the connection;
// a kind's own read-back may run elsewhere), after the record is stored.
#pragma once

#include "drivers/parts/PowerPart.h"

namespace ivra {

class KestrelUSBDevice;

class IPowerObserver {
public:
    virtual ~IPowerObserver() = default;
    virtual void OnPowerReading(const KestrelUSBDevice& device, const PowerStatus& status) = 0;
};

}  // namespace ivra
