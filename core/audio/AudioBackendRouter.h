// Several sound-system backends seen as one: each property is served by the
// first backend that serves it for the device (the sound card's mixer for
// the microphone and monitor levels and switches, the sound server's filters
// for the equaliser, ...). The panels and the headset's audio part see one
// backend and do not change when a backend is added.
//
// A property none serves is unavailable with every backend's reason; with
// no backend at all, with "no sound-system backend yet".
//
// Owner thread only, as every backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioPropertyBackend.h"

namespace ivra {

class AudioBackendRouter final : public IAudioPropertyBackend {
public:
    static constexpr const char* kNoBackendReason = "no sound-system backend yet";

    // Asked after the backends added before it.
    void Add(std::unique_ptr<IAudioPropertyBackend> backend);
    bool Empty() const { return backends_.empty(); }

    // The backends' names joined with " + ".
    std::string Name() const override;
    AudioAvailability Serves(const std::string& physicalDevice, const AudioPropertyKey& key) override;
    AudioRead Get(const std::string& physicalDevice, const AudioPropertyKey& key) override;
    AudioWrite Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) override;
    // Each backend gets its own settings as one batch, in their order.
    AudioWrite SetAll(const std::string& physicalDevice, const std::vector<AudioSetting>& settings) override;
    // The first backend's answer that has one.
    std::optional<AudioFeatures> Features(const std::string& physicalDevice, AudioEndpoint endpoint) override;
    // Every backend's changes reach `onChange`.
    void SetOnChange(std::function<void()> onChange) override;
    // Every backend's descriptors; Dispatch goes to the backend that gave the descriptor.
    std::vector<int> WatchDescriptors() override;
    void Dispatch(int fd) override;

private:
    // The backend serving `key`, or null with every backend's reason.
    IAudioPropertyBackend* Route(const std::string& physicalDevice, const AudioPropertyKey& key, std::string& reason);

    std::vector<std::unique_ptr<IAudioPropertyBackend>> backends_;
};

}  // namespace ivra
