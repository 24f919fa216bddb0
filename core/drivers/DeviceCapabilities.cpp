/*
 * Looks up effects and settings by key, and narrows a protocol's description by a model's limits;
 * each limit applies only when it is set.
 */
#include "drivers/DeviceCapabilities.h"

#include <algorithm>

namespace ivra {

// A linear search by index: the first match wins, and an index that is not listed gives null.
const EffectCapability* LightCapabilities::Effect(int index) const {
    for (const EffectCapability& effect : effects) {
        if (effect.index == index) return &effect;
    }
    return nullptr;
}

const SettingCapability* DeviceCapabilities::Setting(const std::string& name) const {
    for (const SettingCapability& setting : settings) {
        if (setting.name == name) return &setting;
    }
    return nullptr;
}

DeviceCapabilities NarrowCapabilities(DeviceCapabilities capabilities, const CapabilityLimits& limits) {
    std::vector<EffectCapability>& effects = capabilities.lights.effects;
    if (limits.effects) {
        const std::vector<int>& offered = *limits.effects;
        // Keeps only the offered indices, in their order: offered {0, 2} keeps effects 0 and 2.
        std::erase_if(effects, [&offered](const EffectCapability& effect) {
            return std::find(offered.begin(), offered.end(), effect.index) == offered.end();
        });
    }
    // Only an explicit false removes the per-LED effects and the custom groups; an unset limit or
    // true leaves them.
    if (limits.perLedColours && !*limits.perLedColours) {
        std::erase_if(effects, [](const EffectCapability& effect) { return effect.perLedColours; });
        capabilities.lights.customGroups = 0;
    }
    // Uses min, so a limit can lower a maximum but never raise it.
    if (limits.maxBrightness) {
        capabilities.lights.maxBrightness = std::min(capabilities.lights.maxBrightness, *limits.maxBrightness);
    }
    if (limits.maxSpeed) capabilities.lights.maxSpeed = std::min(capabilities.lights.maxSpeed, *limits.maxSpeed);
    return capabilities;
}

}  // namespace ivra
