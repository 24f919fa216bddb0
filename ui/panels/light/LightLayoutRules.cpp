#include "panels/light/LightLayoutRules.h"

#include <cstring>

#include "drivers/DeviceCapabilities.h"

namespace ivra::panels {
namespace {

constexpr DirectionTexts kSideways{"light_set_right_to_left_text", "light_set_left_to_right_text"};
constexpr DirectionTexts kTurning{"light_set_clockwise_text", "light_set_anticlockwise_text"};
constexpr DirectionTexts kOutwards{"light_set_inside_to_outside_text", "light_set_outside_to_inside_text"};
constexpr DirectionTexts kDownwards{"light_set_up_to_down_text", "light_set_down_to_up_text"};

DirectionTexts TextsOf(DirectionWords words) {
    switch (words) {
        case DirectionWords::kSideways: return kSideways;
        case DirectionWords::kTurning: return kTurning;
        case DirectionWords::kOutwards: return kOutwards;
        case DirectionWords::kDownwards: return kDownwards;
    }
    return kSideways;
}

}  // namespace

bool DirectionTexts::operator==(const DirectionTexts& other) const {
    return std::strcmp(first, other.first) == 0 && std::strcmp(second, other.second) == 0;
}

LightLayoutRule LightLayoutRuleFor(const EffectCapability* effect) {
    // Every group an effect does not take is disabled or hidden, so a rule
    // never leaves what the previous effect showed.
    LightLayoutRule rule;
    rule.direction = false;
    rule.speedShown = true;
    rule.colourCard = true;
    rule.customShown = false;
    rule.colourPresetShown = false;
    rule.musicModeShown = false;
    rule.colourPage = 0;
    rule.directionTexts = kSideways;
    rule.sameMode = SameModeButton::kHidden;
    if (effect == nullptr) return rule;

    rule.multicolour = effect->multicolour;
    rule.colour = effect->fixedColour;
    rule.palette = effect->fixedColour;
    rule.brightness = effect->brightness;
    rule.speed = effect->speed;
    rule.direction = effect->direction;
    rule.directionTexts = TextsOf(effect->directionWords);
    // An effect that makes its own colours has no colour to choose.
    rule.colourCard = !effect->ownColours;
    // The custom colours are painted key by key, and the music effect
    // follows the sound: neither runs at a speed.
    rule.customShown = effect->perLedColours;
    rule.musicModeShown = effect->music;
    rule.colourPage = effect->music ? 1 : 0;
    rule.speedShown = !effect->perLedColours && !effect->music;
    rule.sameMode = effect->sameMode ? SameModeButton::kOffered : SameModeButton::kHidden;
    return rule;
}

}  // namespace ivra::panels
