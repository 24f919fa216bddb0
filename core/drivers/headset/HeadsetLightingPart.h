// The headset's lights as a device part: its light record, effect names and
// preview. The headset has no music light, no per-LED colour groups and no
// light stream of its own (its LEDs take output reports from its effect
// thread, whose frames the stream counters count): those operations refuse
// or do nothing.
#pragma once

#include "drivers/parts/LightingPart.h"

namespace ivra {

class KestrelHeadsetDevice;

class HeadsetLightingPart final : public ILightingPart {
public:
    explicit HeadsetLightingPart(KestrelHeadsetDevice& headset) : headset_(headset) {}

    light::LightSettings Light() override;
    ChangeResult ChangeLight(const light::LightSettings& settings) override;
    light::AudioLightSettings AudioLight() override { return {}; }
    ChangeResult ChangeAudioLight(const light::AudioLightSettings& settings) override;
    light::LightNameLists EffectNames() override;
    CustomPaintOutcome PaintLeds(const std::vector<int>& positions, std::optional<light::Rgb> colour) override;
    std::vector<uint32_t> GroupColours(int /*group*/) override { return {}; }
    void SelectGroup(int /*group*/) override {}
    void ShowGroup() override {}
    GroupUpload UploadGroup(int /*group*/) override { return GroupUpload::kRefused; }
    bool SaveGroupAs(int /*group*/) override { return false; }
    void FeedAudioSpectrum(const light::AudioBandLevels& /*levels*/) override {}
    void FeedScreenColours(const std::vector<uint8_t>& /*data*/) override {}
    void TryEffect(int effect) override;
    std::vector<std::vector<uint32_t>> PreviewFrames(std::optional<int> effect, size_t count) override;
    void SetStreamEveryEffect(bool /*on*/) override {}
    // The LED reports' frames: sent, kept alive, unchanged (not sent) and
    // refused.
    LightStreamCounters StreamCounters() const override;
    void StopStream() override {}

private:
    KestrelHeadsetDevice& headset_;
};

}  // namespace ivra
