// The keyboard's lights as a device part: its light record, music light,
// effect names, custom colour groups, feeds and preview, over the keyboard
// object's own operations.
#pragma once

#include "drivers/parts/LightingPart.h"

namespace ivra {

// A forward declaration is enough here because the part only holds a reference; the .cpp includes
// the full keyboard type.
class KestrelKeyboardDevice;

// Implements the lighting part interface by forwarding every call to one keyboard. No call here
// starts work of its own or holds a lock; any ordering or locking is the keyboard's.
class KeyboardLightingPart final : public ILightingPart {
public:
    // The part stores only a reference, so the keyboard must outlive it.
    explicit KeyboardLightingPart(KestrelKeyboardDevice& keyboard) : keyboard_(keyboard) {}

    light::LightSettings Light() override;
    ChangeResult ChangeLight(const light::LightSettings& settings) override;
    light::AudioLightSettings AudioLight() override;
    ChangeResult ChangeAudioLight(const light::AudioLightSettings& settings) override;
    light::LightNameLists EffectNames() override;
    CustomPaintOutcome PaintLeds(const std::vector<int>& positions, std::optional<light::Rgb> colour) override;
    std::vector<uint32_t> GroupColours(int group) override;
    void SelectGroup(int group) override;
    void ShowGroup() override;
    GroupUpload UploadGroup(int group) override;
    bool SaveGroupAs(int group) override;
    void FeedAudioSpectrum(const light::AudioBandLevels& levels) override;
    void FeedScreenColours(const std::vector<uint8_t>& data) override;
    void TryEffect(int effect) override;
    uint8_t ShownEffect() override;
    void SetShownEffectObserver(std::function<void()> observer) override;
    std::vector<std::vector<uint32_t>> PreviewFrames(std::optional<int> effect, size_t count) override;
    void SetStreamEveryEffect(bool on) override;
    LightStreamCounters StreamCounters() const override;
    void StopStream() override;

private:
    // Bound at construction and never reseated; every method goes through it.
    KestrelKeyboardDevice& keyboard_;
};

}  // namespace ivra
