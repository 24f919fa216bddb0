#include "drivers/mouse/KestrelMouseDevice.h"

namespace ivra {
namespace {

// Event 0x11xx: the profile (low nibble) and the DPI stage (next nibble).
constexpr uint16_t kDpiStageEvent = 0x11;

DeviceCapabilities MouseCapabilities() {
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.systemSettingsOwnPage = true;
    capabilities.receiver = true;
    capabilities.power.battery = true;
    capabilities.power.charger = true;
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
