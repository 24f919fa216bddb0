#include "SoundFilterBackend.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "audio/AudioPropertyNames.h"
#include "base/DebugOutput.h"

namespace ivra {

namespace {

namespace prop = audio_property;

AudioEndpoint EndpointOf(bool equaliser) {
    return equaliser ? AudioEndpoint::kPlayback : AudioEndpoint::kCapture;
}

const char* NodeKind(AudioEndpoint which) {
    return which == AudioEndpoint::kPlayback ? "sink" : "source";
}

bool WholeNumber(AudioNumber value, int low, int high, int& out) {
    const double number = value.AsDouble();
    if (!std::isfinite(number) || number != std::floor(number) || number < low || number > high) return false;
    out = static_cast<int>(number);
    return true;
}

}  // namespace

SoundFilterBackend::SoundFilterBackend(std::unique_ptr<ISoundFilterHost> host, HeadsetNodeMatcher matcher,
                                       std::filesystem::path defaultsFile, bool hostFilters)
    : host_(std::move(host)), matcher_(std::move(matcher)), defaults_(std::move(defaultsFile)),
      hostFilters_(hostFilters) {
    if (hostFilters_) RepairDefaults();
}

SoundFilterBackend::~SoundFilterBackend() {
    for (AudioEndpoint which : {AudioEndpoint::kPlayback, AudioEndpoint::kCapture}) {
        if (const AudioWrite removed = Remove(which); !removed.ok) {
            DebugLine("sound filters: a filter could not be removed: " + removed.reason);
        }
    }
}

std::string SoundFilterBackend::Name() const {
    return host_->ServerName();
}

SoundFilterBackend::Property SoundFilterBackend::Classify(const AudioPropertyKey& key, int& band) {
    if (key.endpoint == AudioEndpoint::kPlayback) {
        if (key.name == prop::kEqualiserEnable) return Property::kEqualiserSwitch;
        if (key.name == prop::kVirtualSurround) return Property::kSurround;
        for (int b = 0; b < sound_filter::kBands; ++b) {
            if (key.name == prop::EqualiserBand(b)) {
                band = b;
                return Property::kBand;
            }
        }
        return Property::kNone;
    }
    if (key.name == prop::kVoiceChangerEnable) return Property::kVoiceSwitch;
    if (key.name == prop::kVoiceChangerSelection) return Property::kVoiceSelection;
    return Property::kNone;
}

std::optional<SoundServerNode> SoundFilterBackend::HeadsetNode(const std::string& physicalDevice, AudioEndpoint which,
                                                               std::string& why) {
    if (!host_->Reachable(why)) return std::nullopt;
    for (SoundServerNode& node : host_->Nodes()) {
        if (node.endpoint == which && matcher_ && matcher_(physicalDevice, node)) return std::move(node);
    }
    why = std::string(host_->ServerName()) + " lists no " + NodeKind(which) + " of the headset";
    return std::nullopt;
}

AudioAvailability SoundFilterBackend::Serves(const std::string& physicalDevice, const AudioPropertyKey& key) {
    int band = 0;
    const Property property = Classify(key, band);
    if (property == Property::kNone) {
        AudioAvailability notOurs{false, kNotFilterProperty};
        notOurs.concerned = false;
        return notOurs;
    }
    if (property == Property::kSurround) return {false, kSurroundReason};
    const AudioEndpoint which = EndpointOf(property == Property::kEqualiserSwitch || property == Property::kBand);
    std::string why;
    if (!host_->Reachable(why)) return {false, why};
    if (!host_->CanFilter(which, why)) return {false, why};
    if (!HeadsetNode(physicalDevice, which, why)) return {false, why};
    AudioAvailability availability{
        true, {}, host_->FilterName(which) + (hostFilters_ ? "" : ", in the running program")};
    availability.kept = false;
    return availability;
}

AudioRead SoundFilterBackend::Get(const std::string& physicalDevice, const AudioPropertyKey& key) {
    const AudioAvailability availability = Serves(physicalDevice, key);
    if (!availability.available) return {false, 0.0, availability.reason};
    int band = 0;
    switch (Classify(key, band)) {
        case Property::kEqualiserSwitch: return {true, equaliserOn_ ? 1.0 : 0.0, {}};
        case Property::kBand: return {true, static_cast<double>(bands_[static_cast<size_t>(band)]), {}};
        case Property::kVoiceSwitch: return {true, voiceOn_ ? 1.0 : 0.0, {}};
        case Property::kVoiceSelection: return {true, static_cast<double>(voice_), {}};
        case Property::kNone:
        case Property::kSurround: break;
    }
    return {false, 0.0, kNotFilterProperty};
}

bool SoundFilterBackend::Record(Property property, int band, AudioNumber value, std::string& error) {
    int number = 0;
    switch (property) {
        case Property::kEqualiserSwitch:
        case Property::kVoiceSwitch:
            if (!WholeNumber(value, 0, 1, number)) break;
            (property == Property::kEqualiserSwitch ? equaliserOn_ : voiceOn_) = number != 0;
            return true;
        case Property::kBand:
            if (!WholeNumber(value, sound_filter::kLowestLevel, sound_filter::kHighestLevel, number)) break;
            bands_[static_cast<size_t>(band)] = number;
            return true;
        case Property::kVoiceSelection:
            if (!WholeNumber(value, 0, 3, number)) break;
            voice_ = number;
            return true;
        case Property::kNone:
        case Property::kSurround: break;
    }
    error = "value " + std::to_string(value.AsDouble()) + " is out of range";
    return false;
}

AudioWrite SoundFilterBackend::Take(const std::string& physicalDevice, const AudioSetting& setting,
                                    AudioEndpoint& which) {
    const auto& [key, value] = setting;
    const AudioAvailability availability = Serves(physicalDevice, key);
    if (!availability.available) return {false, availability.reason};
    if (!hostFilters_) return {false, kNotHostedReason};
    int band = 0;
    const Property property = Classify(key, band);
    std::string error;
    if (!Record(property, band, value, error)) return {false, error};
    which = EndpointOf(property == Property::kEqualiserSwitch || property == Property::kBand);
    return {true, {}};
}

AudioWrite SoundFilterBackend::Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) {
    AudioEndpoint which = AudioEndpoint::kPlayback;
    if (AudioWrite taken = Take(physicalDevice, {key, value}, which); !taken.ok) return taken;
    return Apply(physicalDevice, which);
}

AudioWrite SoundFilterBackend::SetAll(const std::string& physicalDevice, const std::vector<AudioSetting>& settings) {
    bool equaliser = false;
    bool voice = false;
    // A batch is taken whole or not at all.
    const auto kept = std::make_tuple(equaliserOn_, bands_, voiceOn_, voice_);
    for (const AudioSetting& setting : settings) {
        AudioEndpoint which = AudioEndpoint::kPlayback;
        if (const AudioWrite taken = Take(physicalDevice, setting, which); !taken.ok) {
            std::tie(equaliserOn_, bands_, voiceOn_, voice_) = kept;
            return {false, setting.first.name + ": " + taken.reason};
        }
        (which == AudioEndpoint::kPlayback ? equaliser : voice) = true;
    }
    AudioWrite result{true, {}};
    if (equaliser) result = Apply(physicalDevice, AudioEndpoint::kPlayback);
    if (voice) {
        const AudioWrite write = Apply(physicalDevice, AudioEndpoint::kCapture);
        if (!write.ok && result.ok) result = write;
    }
    return result;
}

AudioWrite SoundFilterBackend::Remove(AudioEndpoint which) {
    const bool playback = which == AudioEndpoint::kPlayback;
    std::string& filterNode = playback ? equaliserNode_ : voiceNode_;
    std::string& target = playback ? equaliserTarget_ : voiceTarget_;
    if (filterNode.empty()) return {true, {}};
    std::string error;
    if (!GiveBackDefault(which, error)) DebugLine("sound filters: " + error);
    // The headset's node may be gone already: the filter is found by the
    // target it was made for.
    const SoundServerNode headset{which, target, {}, {}};
    std::string node;
    const bool removed = playback ? host_->SetEqualiser(headset, std::nullopt, node, error)
                                  : host_->SetVoice(headset, std::nullopt, node, error);
    if (!removed) return {false, error};
    filterNode.clear();
    target.clear();
    return {true, {}};
}

AudioWrite SoundFilterBackend::Apply(const std::string& physicalDevice, AudioEndpoint which) {
    const bool playback = which == AudioEndpoint::kPlayback;
    lastDevice_ = physicalDevice;
    const bool off = playback ? sound_filter::IsBypass(equaliserOn_, bands_) : !voiceOn_;
    if (off) return Remove(which);

    std::string& filterNode = playback ? equaliserNode_ : voiceNode_;
    std::string& target = playback ? equaliserTarget_ : voiceTarget_;
    std::string why;
    const std::optional<SoundServerNode> headset = HeadsetNode(physicalDevice, which, why);
    if (!headset) return {false, why};

    // A filter in place for the same headset with the same settings stays
    // as it is (a server that must reload a filter to change it would
    // otherwise break the sound for nothing).
    const bool sameTarget = !filterNode.empty() && target == headset->name;
    std::string error;
    std::string node;
    bool made = false;
    if (playback) {
        BandGains gains{};
        for (int b = 0; b < sound_filter::kBands; ++b) {
            gains[static_cast<size_t>(b)] = sound_filter::BandGainDb(bands_[static_cast<size_t>(b)]);
        }
        if (sameTarget && appliedGains_ == gains) return {true, {}};
        made = host_->SetEqualiser(*headset, gains, node, error);
        if (made) appliedGains_ = gains;
    } else {
        const std::optional<sound_filter::VoicePitch> pitch = sound_filter::VoicePitchOf(voice_);
        if (sameTarget && appliedVoice_ == voice_) return {true, {}};
        made = host_->SetVoice(*headset, pitch, node, error);
        if (made) appliedVoice_ = voice_;
    }
    if (!made) return {false, error};
    const bool isNew = filterNode != node;
    filterNode = node;
    target = headset->name;
    if (isNew && !TakeDefault(which, node, error)) return {false, error};
    return {true, {}};
}

void SoundFilterBackend::FollowHeadset() {
    std::string why;
    if (lastDevice_.empty() || !host_->Reachable(why)) return;
    const std::vector<SoundServerNode> nodes = host_->Nodes();
    for (AudioEndpoint which : {AudioEndpoint::kPlayback, AudioEndpoint::kCapture}) {
        const bool playback = which == AudioEndpoint::kPlayback;
        const std::string& filterNode = playback ? equaliserNode_ : voiceNode_;
        const std::string& target = playback ? equaliserTarget_ : voiceTarget_;
        const bool wanted = playback ? !sound_filter::IsBypass(equaliserOn_, bands_) : voiceOn_;
        if (!filterNode.empty()) {
            // The headset's sink or source went (unplugged): the filter goes
            // with it and the default is given back, so the sound does not
            // run through it to another device.
            const bool present = std::any_of(nodes.begin(), nodes.end(), [&](const SoundServerNode& node) {
                return node.endpoint == which && node.name == target;
            });
            if (!present) {
                if (const AudioWrite removed = Remove(which); !removed.ok) {
                    DebugLine("sound filters: the filter of a vanished headset could not be removed: " +
                              removed.reason);
                }
            }
        } else if (wanted) {
            // It came back: so does the filter, with the settings it had.
            const bool back = std::any_of(nodes.begin(), nodes.end(), [&](const SoundServerNode& node) {
                return node.endpoint == which && matcher_ && matcher_(lastDevice_, node);
            });
            if (back) {
                if (const AudioWrite made = Apply(lastDevice_, which); !made.ok) {
                    DebugLine("sound filters: the filter could not be put back: " + made.reason);
                }
            }
        }
    }
}

std::vector<int> SoundFilterBackend::WatchDescriptors() {
    const int fd = hostFilters_ ? host_->ChangeDescriptor() : -1;
    if (fd < 0) return {};
    return {fd};
}

void SoundFilterBackend::Dispatch(int fd) {
    (void)fd;
    host_->TakeChanges();
    FollowHeadset();
    if (onChange_) onChange_();
}

bool SoundFilterBackend::TakeDefault(AudioEndpoint which, const std::string& filterNode, std::string& error) {
    std::string previous = host_->DefaultNode(which);
    // A default that is already ours (a memory from before) keeps the
    // remembered previous one.
    if (const std::optional<SoundDefaultMemory::Entry> known = defaults_.Get(which);
        known && (previous == known->ours || previous == filterNode)) {
        previous = known->previous;
    }
    if (previous == filterNode) previous.clear();
    if (!defaults_.Remember(which, {filterNode, previous}, error)) return false;
    return host_->SetDefaultNode(which, filterNode, error);
}

bool SoundFilterBackend::GiveBackDefault(AudioEndpoint which, std::string& error) {
    const std::optional<SoundDefaultMemory::Entry> entry = defaults_.Get(which);
    if (!entry) return true;
    // A default the user chose while the filter was in place stays.
    const std::string current = host_->DefaultNode(which);
    if ((current == entry->ours || current.empty()) && !host_->SetDefaultNode(which, entry->previous, error)) {
        return false;
    }
    return defaults_.Forget(which, error);
}

void SoundFilterBackend::RepairDefaults() {
    std::string why;
    if (!host_->Reachable(why)) return;  // kept for a start that reaches the server
    // The defaults first, while the server still names the stale filter as
    // the default (once it is gone, a server may report its fallback).
    for (AudioEndpoint which : {AudioEndpoint::kPlayback, AudioEndpoint::kCapture}) {
        if (!defaults_.Get(which)) continue;
        std::string error;
        if (!GiveBackDefault(which, error)) DebugLine("sound filters: the default could not be put back: " + error);
    }
    host_->RemoveStaleFilters();
}

std::optional<AudioFeatures> SoundFilterBackend::Features(const std::string& physicalDevice, AudioEndpoint endpoint) {
    (void)physicalDevice;
    std::string why;
    if (endpoint != AudioEndpoint::kCapture || !host_->Reachable(why) || !host_->CanFilter(endpoint, why)) {
        return std::nullopt;
    }
    return AudioFeatures{kVoiceChangerFeature, 0, 0};
}

}  // namespace ivra
