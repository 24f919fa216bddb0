#include "drivers/mouse/KestrelMouseDevice.h"

#include "drivers/EffectRows.h"

namespace ivra {
namespace {

// Event 0x11xx: the profile (low nibble) and the DPI stage (next nibble).
constexpr uint16_t kDpiStageEvent = 0x11;

constexpr int kMouseEffects = 9;

// The mouse's effects: what each takes.
EffectCapability MouseEffect(int index) {
    switch (index) {
        case 0:
        case 5: return EffectRow(index, kTakesAll, true);
        case 1: return EffectRow(index, kTakesBrightnessAndSpeed, false, true);
        case 2: return EffectRow(index, kTakesAll, true, true);
        case 3: return EffectRow(index, kTakesColourAndBrightness, false, true);
        case 4: return EffectRow(index, kTakesAll, false, true);
        case 6:
        case 7: return EffectRow(index, kTakesBrightnessAndSpeed, false);
        case 8: return EffectRow(index, kTakesNothing, false, true);
        default: return EffectRow(index, kTakesNothing, false);
    }
}

DeviceCapabilities MouseCapabilities() {
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.systemSettingsOwnPage = true;
    capabilities.receiver = true;
    capabilities.power.battery = true;
    capabilities.power.charger = true;
    capabilities.lights.shape = LightZoneShape::kLinear;
    for (int index = 0; index < kMouseEffects; ++index) capabilities.lights.effects.push_back(MouseEffect(index));
    // Breathing, steady, blink, colour cycle and off of synchronised lighting.
    capabilities.lights.commonEffects = {2, 3, 4, 1, 8};
    return capabilities;
}

}  // namespace

KestrelMouseDevice::KestrelMouseDevice(const DriverContext& context) : KestrelUSBDevice(context) {
    SetClassName("KestrelMouseDevice");
    PublishCapabilities(MouseCapabilities());
    SetParts({.power = &SharedPower()});
}

void KestrelMouseDevice::OnActiveProfileEvent(uint16_t code) {
    SetActiveProfileIndex(code & 0x0F);
    if ((code >> 8) == kDpiStageEvent) activeDpiStage_ = (code >> 4) & 0x0F;
    RefreshPage();
}

}  // namespace ivra
