#include "drivers/pad/KestrelMousePadDevice.h"

#include "drivers/EffectRows.h"

namespace ivra {

KestrelMousePadDevice::KestrelMousePadDevice(const DriverContext& context) : KestrelUSBDevice(context) {
    SetClassName("KestrelMousePadDevice");
    SetListenerExitLine(debug::kPadOrHeadsetListenerExit);
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.lights.shape = LightZoneShape::kLinear;
    // Breathing, steady, blink, colour cycle and off of synchronised lighting.
    capabilities.lights.commonEffects = {2, 3, 4, 1, 8};
    capabilities.power.charger = true;
    capabilities.power.phoneType = true;
    capabilities.lights.effects = SharedNineEffects();
    PublishCapabilities(capabilities);
    SetParts({.power = &SharedPower()});
}

}  // namespace ivra
