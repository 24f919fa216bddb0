#include "drivers/headset/KestrelHeadsetDevice.h"

#include "drivers/EffectRows.h"

namespace ivra {
namespace {

constexpr int kEffects = 9;

// The headset's effects: what each takes.
EffectCapability Effect(int index) {
    switch (index) {
        case 0: return EffectRow(index, kTakesAll, true);
        case 1: return EffectRow(index, kTakesBrightnessAndSpeed, false, true);
        case 2:
        case 4: return EffectRow(index, kTakesAll, false, true);
        case 3: return EffectRow(index, kTakesColourAndBrightness, false, true);
        case 8: return EffectRow(index, kTakesNothing, false, true);
        default: return EffectRow(index, kTakesNothing, false);
    }
}

}  // namespace

KestrelHeadsetDevice::KestrelHeadsetDevice(const DriverContext& context) : KestrelUSBDevice(context) {
    SetClassName("KestrelDE6533Device");
    SetListenerExitLine(debug::kPadOrHeadsetListenerExit);
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.lights.shape = LightZoneShape::kSingle;
    // Breathing, steady, blink, colour cycle and off of synchronised lighting.
    capabilities.lights.commonEffects = {2, 3, 4, 1, 8};
    capabilities.power.battery = true;
    for (int index = 0; index < kEffects; ++index) capabilities.lights.effects.push_back(Effect(index));
    PublishCapabilities(capabilities);
    SetParts({.power = &SharedPower()});
}

}  // namespace ivra
