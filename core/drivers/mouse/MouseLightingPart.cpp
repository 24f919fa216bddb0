/*
 * Passes the lighting part's calls to the mouse, converting between typed light settings and the
 * mouse's light record in both directions. The music light and per-LED painting are refused here
 * without reaching the mouse.
 */
#include "drivers/mouse/MouseLightingPart.h"

#include "drivers/mouse/KestrelMouseDevice.h"

namespace ivra {

light::LightSettings MouseLightingPart::Light() {
    return light::LightSettings::FromRecord(mouse_.CurrentLight());
}

ChangeResult MouseLightingPart::ChangeLight(const light::LightSettings& settings) {
    // The settings become a record here, so the mouse deals only in the record form that
    // CurrentLight also returns.
    return mouse_.ChangeLight(settings.ToRecord());
}

ChangeResult MouseLightingPart::ChangeAudioLight(const light::AudioLightSettings& /*settings*/) {
    ChangeResult result;
    result.accepted = false;  // the mouse has no music light
    return result;
}

light::LightNameLists MouseLightingPart::EffectNames() {
    return mouse_.LightNames();
}

CustomPaintOutcome MouseLightingPart::PaintLeds(const std::vector<int>& /*positions*/,
                                                std::optional<light::Rgb> /*colour*/) {
    // No effect of the mouse takes per-LED colours.
    return CustomPaintOutcome::kNotCustomEffect;
}

void MouseLightingPart::TryEffect(int effect) {
    mouse_.TryEffect(effect);
}

std::vector<std::vector<uint32_t>> MouseLightingPart::PreviewFrames(std::optional<int> effect, size_t count) {
    return mouse_.PreviewFrames(effect, count);
}

}  // namespace ivra
