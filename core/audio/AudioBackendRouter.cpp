/*
 * Joins several sound-system backends into one, asking them in the order they were added. Get and
 * Set go through Route, which picks the first backend whose Serves says available and otherwise
 * borrows this class's Serves to build the refusal message. SetAll routes each setting the same
 * way and sends each backend its own settings as one batch. Features takes the first backend's
 * answer, while the change callback, descriptors and Dispatch reach every backend.
 */
#include "audio/AudioBackendRouter.h"

#include <algorithm>

namespace ivra {

void AudioBackendRouter::Add(std::unique_ptr<IAudioPropertyBackend> backend) {
    // Null backends are dropped, so every stored one can be called without a check.
    if (backend) backends_.push_back(std::move(backend));
}

std::string AudioBackendRouter::Name() const {
    std::string name;
    // Joined in Add order, e.g. "ALSA mixer + simulated"; with no backend, "none".
    for (const auto& backend : backends_) name += (name.empty() ? "" : " + ") + backend->Name();
    return name.empty() ? "none" : name;
}

IAudioPropertyBackend* AudioBackendRouter::Route(const std::string& physicalDevice, const AudioPropertyKey& key,
                                                 std::string& reason) {
    for (const auto& backend : backends_) {
        // The first backend in Add order that serves the key wins, even when a later one would
        // too.
        if (backend->Serves(physicalDevice, key).available) return backend.get();
    }
    // Only on a miss: Serves then asks every backend again, just to build the combined reason.
    reason = Serves(physicalDevice, key).reason;
    return nullptr;
}

AudioAvailability AudioBackendRouter::Serves(const std::string& physicalDevice, const AudioPropertyKey& key) {
    if (backends_.empty()) return {false, kNoBackendReason, {}};
    std::vector<std::pair<std::string, AudioAvailability>> refusals;
    for (const auto& backend : backends_) {
        AudioAvailability availability = backend->Serves(physicalDevice, key);
        if (availability.available) {
            // A backend that leaves servedBy empty is named by its Name().
            if (availability.servedBy.empty()) availability.servedBy = backend->Name();
            return availability;
        }
        refusals.emplace_back(backend->Name(), std::move(availability));
    }
    // The reasons of the backends this kind of property concerns, or all.
    const bool anyConcerned =
        std::any_of(refusals.begin(), refusals.end(), [](const auto& refusal) { return refusal.second.concerned; });
    std::vector<const std::pair<std::string, AudioAvailability>*> told;
    for (const auto& refusal : refusals) {
        // When any refusing backend is concerned with the property, only those give reasons; a
        // mixer asked for an equaliser band stays out when another backend has its own reason.
        if (refusal.second.concerned || !anyConcerned) told.push_back(&refusal);
    }
    // A single reason is given bare; several read "name: reason; name: reason".
    if (told.size() == 1) return {false, told.front()->second.reason, {}};
    std::string reason;
    for (const auto* refusal : told)
        reason += (reason.empty() ? "" : "; ") + refusal->first + ": " + refusal->second.reason;
    return {false, reason, {}};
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

AudioWrite AudioBackendRouter::SetAll(const std::string& physicalDevice, const std::vector<AudioSetting>& settings) {
    AudioWrite result{true, {}};
    std::vector<std::pair<IAudioPropertyBackend*, std::vector<AudioSetting>>> batches;
    for (const AudioSetting& setting : settings) {
        std::string reason;
        IAudioPropertyBackend* backend = Route(physicalDevice, setting.first, reason);
        if (backend == nullptr) {
            // Only the first unrouted setting's reason is kept, prefixed with its name; the other
            // settings are still batched and written.
            if (result.ok) result = {false, setting.first.name + ": " + reason};
            continue;
        }
        auto batch = std::find_if(batches.begin(), batches.end(), [&](const auto& b) { return b.first == backend; });
        // Batches follow the order in which their backend first serves a setting, and each keeps
        // the settings' input order.
        if (batch == batches.end()) batch = batches.insert(batches.end(), {backend, {}});
        batch->second.push_back(setting);
    }
    for (const auto& [backend, batch] : batches) {
        const AudioWrite write = backend->SetAll(physicalDevice, batch);
        // A routing failure recorded above comes before any backend's write failure; otherwise the
        // first failing batch's reason stands.
        if (!write.ok && result.ok) result = write;
    }
    return result;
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

std::vector<int> AudioBackendRouter::WatchDescriptors() {
    std::vector<int> all;
    for (const auto& backend : backends_) {
        for (int fd : backend->WatchDescriptors()) all.push_back(fd);
    }
    return all;
}

void AudioBackendRouter::Dispatch(int fd) {
    for (const auto& backend : backends_) {
        // The descriptor set is asked for again at dispatch time; a descriptor no backend owns is
        // ignored.
        const std::vector<int> own = backend->WatchDescriptors();
        if (std::find(own.begin(), own.end(), fd) != own.end()) {
            backend->Dispatch(fd);
            return;
        }
    }
}

}  // namespace ivra
