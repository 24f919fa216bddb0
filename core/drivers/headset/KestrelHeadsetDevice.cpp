#include "drivers/headset/KestrelHeadsetDevice.h"

namespace ivra {

KestrelHeadsetDevice::KestrelHeadsetDevice(const DriverContext& context) : KestrelUSBDevice(context) {
    SetClassName("KestrelDE6533Device");
    SetListenerExitLine(debug::kPadOrHeadsetListenerExit);
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.lights.shape = LightZoneShape::kSingle;
    capabilities.power.battery = true;
    PublishCapabilities(capabilities);
    SetParts({.power = &SharedPower()});
}

}  // namespace ivra
