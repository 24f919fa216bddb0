// Which groups of the lighting panel an effect uses: the groups it enables,
// the ones it shows or hides, the texts of the direction pair and whether it
// offers the same-mode button. Made from the parameters the device says the
// effect takes, so that the panel lays out any device's effects alike.
// Plain data, so that the mapping can be read and tested without a window.
#pragma once

#include <optional>

namespace ivra {
struct EffectCapability;
}

namespace ivra::panels {

// The language keys of the two direction options, first ("deng_FXL_check",
// direction 1) and second ("deng_FXR_check", direction 0).
struct DirectionTexts {
    const char* first;
    const char* second;
    bool operator==(const DirectionTexts& other) const;
};

// What the same-mode button does under a rule.
enum class SameModeButton {
    kUnchanged,  // left as it is
    kHidden,
    kOffered,  // shown while the panel allows same mode
};

// One effect's layout. Enabled flags are always set; the optional fields
// are left as they are when empty.
struct LightLayoutRule {
    bool effect = true;             // "lighteffect_layout"
    bool multicolour = false;       // "deng_7color_check"
    bool colour = false;            // "deng_color_layout"
    bool palette = false;           // "colorpallet_layout"
    bool brightness = false;        // "deng_light_layout"
    bool speed = false;             // "deng_speed_layout"
    std::optional<bool> direction;  // "deng_fx_layout" enabled
    std::optional<bool> speedShown;
    std::optional<bool> colourCard;         // "light_color_layout" enabled
    std::optional<bool> customShown;        // "lightcustom_layout"
    std::optional<bool> colourPresetShown;  // "light_combo_ZZCCmodeSelectLayout"
    std::optional<bool> musicModeShown;     // "light_combo_AudiomodeSelectLayout"
    std::optional<int> colourPage;          // "light_color_tablayout": 0 colours, 1 music colours
    std::optional<DirectionTexts> directionTexts;
    SameModeButton sameMode = SameModeButton::kUnchanged;
};

// The layout of an effect that takes `effect`'s parameters; null (an effect
// the device does not have) enables nothing but the effect choice.
LightLayoutRule LightLayoutRuleFor(const EffectCapability* effect);

}  // namespace ivra::panels
