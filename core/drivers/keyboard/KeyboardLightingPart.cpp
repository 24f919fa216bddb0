/*
 * Forwards each lighting-part call to the keyboard device held by reference, so the part keeps no
 * state of its own. Light settings cross between the typed model and the keyboard's raw record
 * through LightSettings::FromRecord and ToRecord. The change calls build a ChangeResult from what
 * the keyboard reports: ChangeLight fills both written and saved, while ChangeAudioLight fills
 * only saved. The stream counters and stop go through the keyboard's Stream() object.
 */
#include "drivers/keyboard/KeyboardLightingPart.h"

#include <utility>

#include "drivers/keyboard/KestrelKeyboardDevice.h"

namespace ivra {

light::LightSettings KeyboardLightingPart::Light() {
    return light::LightSettings::FromRecord(keyboard_.CurrentLight());
}

ChangeResult KeyboardLightingPart::ChangeLight(const light::LightSettings& settings) {
    ChangeResult result;
    // written comes from the keyboard's own change call; saved is read right after it, so it
    // reflects the save made by this change.
    result.written = keyboard_.ChangeLight(settings.ToRecord());
    result.saved = keyboard_.LastSaveSucceeded();
    return result;
}

light::AudioLightSettings KeyboardLightingPart::AudioLight() {
    return keyboard_.AudioLight();
}

ChangeResult KeyboardLightingPart::ChangeAudioLight(const light::AudioLightSettings& settings) {
    ChangeResult result;
    // Only saved is set here; written keeps whatever ChangeResult starts with.
    result.saved = keyboard_.ChangeAudioLight(settings);
    return result;
}

light::LightNameLists KeyboardLightingPart::EffectNames() {
    return keyboard_.LightNames();
}

// The positions and the optional colour are passed through unchanged; what an empty colour means
// is left to the keyboard.
CustomPaintOutcome KeyboardLightingPart::PaintLeds(const std::vector<int>& positions,
                                                   std::optional<light::Rgb> colour) {
    return keyboard_.PaintCustomKeys(positions, colour);
}

std::vector<uint32_t> KeyboardLightingPart::GroupColours(int group) {
    return keyboard_.CustomGroupColours(group);
}

void KeyboardLightingPart::SelectGroup(int group) {
    keyboard_.SelectCustomGroup(group);
}

void KeyboardLightingPart::ShowGroup() {
    keyboard_.LoadCustomGroup();
}

GroupUpload KeyboardLightingPart::UploadGroup(int group) {
    return keyboard_.UploadCustomGroup(group);
}

bool KeyboardLightingPart::SaveGroupAs(int group) {
    return keyboard_.SaveCustomGroupAs(group);
}

void KeyboardLightingPart::FeedAudioSpectrum(const light::AudioBandLevels& levels) {
    keyboard_.FeedAudioSpectrum(levels);
}

void KeyboardLightingPart::FeedScreenColours(const std::vector<uint8_t>& data) {
    keyboard_.FeedScreenColours(data);
}

void KeyboardLightingPart::TryEffect(int effect) {
    keyboard_.TryEffect(effect);
}

uint8_t KeyboardLightingPart::ShownEffect() {
    return keyboard_.ShownEffect();
}

void KeyboardLightingPart::SetShownEffectObserver(std::function<void()> observer) {
    keyboard_.SetShownEffectObserver(std::move(observer));
}

std::vector<std::vector<uint32_t>> KeyboardLightingPart::PreviewFrames(std::optional<int> effect, size_t count) {
    return keyboard_.PreviewFrames(effect, count);
}

void KeyboardLightingPart::SetStreamEveryEffect(bool on) {
    keyboard_.SetStreamEveryEffect(on);
}

LightStreamCounters KeyboardLightingPart::StreamCounters() const {
    // Both stream calls reach the keyboard's stream object directly, not through a keyboard
    // method.
    return keyboard_.Stream().Counters();
}

void KeyboardLightingPart::StopStream() {
    keyboard_.Stream().Stop();
}

}  // namespace ivra
