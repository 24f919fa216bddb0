/*
 * Adapts the generic lighting part to the mouse pad by forwarding each call to the owning pad
 * device. Light settings are converted to and from the pad's LightInfo record on the way. The
 * music light and per-LED painting, which the pad lacks, are answered with refusals and never
 * reach the device.
 */
#include "drivers/pad/PadLightingPart.h"

#include "drivers/pad/KestrelMousePadDevice.h"

namespace ivra {

light::LightSettings PadLightingPart::Light() {
    return light::LightSettings::FromRecord(pad_.CurrentLight());
}

ChangeResult PadLightingPart::ChangeLight(const light::LightSettings& settings) {
    return pad_.ChangeLight(settings.ToRecord());
}

// Refused without touching the device; saved and written keep their true defaults, so Ok() is
// false only through accepted.
ChangeResult PadLightingPart::ChangeAudioLight(const light::AudioLightSettings& /*settings*/) {
    ChangeResult result;
    result.accepted = false;  // the pad has no music light
    return result;
}

light::LightNameLists PadLightingPart::EffectNames() {
    return pad_.LightNames();
}

CustomPaintOutcome PadLightingPart::PaintLeds(const std::vector<int>& /*positions*/,
                                              std::optional<light::Rgb> /*colour*/) {
    // No effect of the pad takes per-LED colours.
    return CustomPaintOutcome::kNotCustomEffect;
}

void PadLightingPart::TryEffect(int effect) {
    pad_.TryEffect(effect);
}

std::vector<std::vector<uint32_t>> PadLightingPart::PreviewFrames(std::optional<int> effect, size_t count) {
    return pad_.PreviewFrames(effect, count);
}

LightStreamCounters PadLightingPart::StreamCounters() const {
    return pad_.Stream().Counters();
}

void PadLightingPart::StopStream() {
    pad_.Stream().Rest();
}

}  // namespace ivra
