/*
 * Presents KestrelHeadsetDevice as an ILightingPart. The light record, effect names, effect trial
 * and preview are passed to the headset, with settings converted to and from its record form. The
 * music light and per-LED painting are refused, and the stream counters are derived from the
 * headset's LED reporter.
 */
#include "drivers/headset/HeadsetLightingPart.h"

#include "drivers/headset/KestrelHeadsetDevice.h"

namespace ivra {

light::LightSettings HeadsetLightingPart::Light() {
    return light::LightSettings::FromRecord(headset_.CurrentLight());
}

ChangeResult HeadsetLightingPart::ChangeLight(const light::LightSettings& settings) {
    return headset_.ChangeLight(settings.ToRecord());
}

ChangeResult HeadsetLightingPart::ChangeAudioLight(const light::AudioLightSettings& /*settings*/) {
    ChangeResult result;
    // Only accepted is set here; every other field keeps what ChangeResult's construction gives
    // it.
    result.accepted = false;  // the headset has no music light
    return result;
}

light::LightNameLists HeadsetLightingPart::EffectNames() {
    return headset_.LightNames();
}

CustomPaintOutcome HeadsetLightingPart::PaintLeds(const std::vector<int>& /*positions*/,
                                                  std::optional<light::Rgb> /*colour*/) {
    // No effect of the headset takes per-LED colours.
    return CustomPaintOutcome::kNotCustomEffect;
}

void HeadsetLightingPart::TryEffect(int effect) {
    headset_.TryEffect(effect);
}

std::vector<std::vector<uint32_t>> HeadsetLightingPart::PreviewFrames(std::optional<int> effect, size_t count) {
    return headset_.PreviewFrames(effect, count);
}

LightStreamCounters HeadsetLightingPart::StreamCounters() const {
    const HeadsetLedReporter::Counters reports = headset_.EffectThreadStatus().reports;
    LightStreamCounters counters;
    // Each offer to the reporter lands in exactly one of sent, unchanged or failed, so their sum
    // is every frame offered. Kept-alive frames are already among the sent ones.
    counters.submitted = reports.framesSent + reports.unchanged + reports.failed;
    counters.sent = reports.framesSent;
    counters.keptAlive = reports.keptAlive;
    counters.unchanged = reports.unchanged;
    counters.failed = reports.failed;
    return counters;
}

}  // namespace ivra
