// The sound system of the simulated devices: the audio-property backend that
// serves a headset's properties from the sound card of the simulated device
// on the headset's USB port (SimDevice::AudioCard()). A port with no
// simulated device there, or a device without a card, serves nothing, with
// the reason "no sound card for this headset".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/AudioPropertyBackend.h"

namespace ivra::sim {

class SimAudioCard;
class SimHidBackend;

class SimAudioBackend final : public IAudioPropertyBackend {
public:
    // The card on a physical device, or null.
    using CardLookup = std::function<std::shared_ptr<SimAudioCard>(const std::string& physicalDevice)>;

    explicit SimAudioBackend(CardLookup lookup);
    // The cards of the devices plugged into `hid`, which must outlive this backend.
    explicit SimAudioBackend(const SimHidBackend& hid);

    static constexpr const char* kNoCardReason = "no sound card for this headset";

    std::string Name() const override { return "simulated"; }
    AudioAvailability Serves(const std::string& physicalDevice, const AudioPropertyKey& key) override;
    AudioRead Get(const std::string& physicalDevice, const AudioPropertyKey& key) override;
    AudioWrite Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) override;
    std::optional<AudioFeatures> Features(const std::string& physicalDevice, AudioEndpoint endpoint) override;

private:
    CardLookup lookup_;
};

}  // namespace ivra::sim
