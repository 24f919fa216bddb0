#include "audio/AudioBackendRouter.h"

namespace ivra {

void AudioBackendRouter::Add(std::unique_ptr<IAudioPropertyBackend> backend) {
    if (backend) backends_.push_back(std::move(backend));
}

std::string AudioBackendRouter::Name() const {
    std::string name;
    for (const auto& backend : backends_) name += (name.empty() ? "" : " + ") + backend->Name();
    return name.empty() ? "none" : name;
}

IAudioPropertyBackend* AudioBackendRouter::Route(const std::string& physicalDevice, const AudioPropertyKey& key,
                                                 std::string& reason) {
    if (backends_.empty()) {
        reason = kNoBackendReason;
        return nullptr;
    }
    reason.clear();
    for (const auto& backend : backends_) {
        const AudioAvailability availability = backend->Serves(physicalDevice, key);
        if (availability.available) return backend.get();
        // One backend's reason alone; with several, each named.
        if (backends_.size() == 1) {
            reason = availability.reason;
        } else {
            reason += (reason.empty() ? "" : "; ") + backend->Name() + ": " + availability.reason;
        }
    }
    return nullptr;
}

AudioAvailability AudioBackendRouter::Serves(const std::string& physicalDevice, const AudioPropertyKey& key) {
    std::string reason;
    if (Route(physicalDevice, key, reason) != nullptr) return {true, {}};
    return {false, reason};
}

AudioRead AudioBackendRouter::Get(const std::string& physicalDevice, const AudioPropertyKey& key) {
    std::string reason;
    IAudioPropertyBackend* backend = Route(physicalDevice, key, reason);
    if (backend == nullptr) return {false, 0.0, reason};
    return backend->Get(physicalDevice, key);
}

AudioWrite AudioBackendRouter::Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) {
    std::string reason;
    IAudioPropertyBackend* backend = Route(physicalDevice, key, reason);
    if (backend == nullptr) return {false, reason};
    return backend->Set(physicalDevice, key, value);
}

std::optional<AudioFeatures> AudioBackendRouter::Features(const std::string& physicalDevice, AudioEndpoint endpoint) {
    for (const auto& backend : backends_) {
        if (std::optional<AudioFeatures> features = backend->Features(physicalDevice, endpoint)) return features;
    }
    return std::nullopt;
}

void AudioBackendRouter::SetOnChange(std::function<void()> onChange) {
    for (const auto& backend : backends_) backend->SetOnChange(onChange);
}

}  // namespace ivra
