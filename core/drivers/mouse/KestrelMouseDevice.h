// The mouse's device object. So far it adds the active DPI stage that the
// mouse reports with its 0x11xx events; its protocol, settings and page
// fill the other operations.
#pragma once

#include <atomic>

#include "drivers/KestrelUSBDevice.h"

namespace ivra {

class KestrelMouseDevice : public KestrelUSBDevice {
public:
    explicit KestrelMouseDevice(const DriverContext& context);

    // The DPI stage the mouse last said is active (listener threads).
    int ActiveDpiStage() const { return activeDpiStage_.load(); }

protected:
    void OnActiveProfileEvent(uint16_t code) override;

private:
    std::atomic<int> activeDpiStage_{0};
};

}  // namespace ivra
