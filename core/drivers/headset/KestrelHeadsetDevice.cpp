#include "drivers/headset/KestrelHeadsetDevice.h"

#include "drivers/EffectRows.h"

namespace ivra {

KestrelHeadsetDevice::KestrelHeadsetDevice(const DriverContext& context) : KestrelUSBDevice(context) {
    SetClassName("KestrelDE6533Device");
    SetListenerExitLine(debug::kPadOrHeadsetListenerExit);
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.lights.shape = LightZoneShape::kSingle;
    // Breathing, steady, blink, colour cycle and off of synchronised lighting.
    capabilities.lights.commonEffects = {2, 3, 4, 1, 8};
    capabilities.power.battery = true;
    capabilities.lights.effects = SharedNineEffects();
    PublishCapabilities(capabilities);
    SetParts({.power = &SharedPower()});
}

}  // namespace ivra
