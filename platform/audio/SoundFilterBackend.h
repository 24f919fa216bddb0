// The equaliser and the voice changer as filters in the sound server, seen
// as an audio-property backend: it serves the equaliser's switch and bands
// (on the playback endpoint) and the voice changer's switch and selection
// (on the capture endpoint) of a headset whose sink or source the server
// lists, keeps the values, and has its host build, change or remove the
// filters.
//
// - A flat curve (or the equaliser switched off) is bypass: no filter, the
//   headset plays directly, and the default output is what it was.
// - A filter in place is the default output (input); the default before it
//   is remembered in a file and restored when the filter goes, when the
//   backend is destroyed, and, after a crash, when the next backend starts
//   and finds the default naming our vanished filter.
// - Batches (SetAll) change a filter once.
// - Virtual surround is unavailable: it needs head-related impulse
//   responses, which the program does not ship.
// - In a process that does not host filters (ivractl) the properties are
//   reported with what would serve them, and a set fails saying that the
//   running program applies it.
//
// The values are not kept by the headset (AudioAvailability::kept is false):
// the program sets them from the profile when the headset connects.
#pragma once

#include <memory>
#include <string>

#include "SoundFilterHost.h"
#include "audio/AudioPropertyBackend.h"
#include "audio/SoundDefaultMemory.h"

namespace ivra {

class SoundFilterBackend final : public IAudioPropertyBackend {
public:
    static constexpr const char* kSurroundReason =
        "virtual surround needs head-related impulse responses, which the program does not ship";
    static constexpr const char* kNotFilterProperty = "the sound server does not do this";
    static constexpr const char* kNotHostedReason =
        "the filter runs inside ivra-wireless-manager: the choice is applied when the program runs";

    SoundFilterBackend(std::unique_ptr<ISoundFilterHost> host, HeadsetNodeMatcher matcher,
                       std::filesystem::path defaultsFile, bool hostFilters);
    // Removes the filters and restores the defaults.
    ~SoundFilterBackend() override;
    SoundFilterBackend(const SoundFilterBackend&) = delete;
    SoundFilterBackend& operator=(const SoundFilterBackend&) = delete;

    std::string Name() const override;
    AudioAvailability Serves(const std::string& physicalDevice, const AudioPropertyKey& key) override;
    AudioRead Get(const std::string& physicalDevice, const AudioPropertyKey& key) override;
    AudioWrite Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) override;
    AudioWrite SetAll(const std::string& physicalDevice, const std::vector<AudioSetting>& settings) override;
    std::optional<AudioFeatures> Features(const std::string& physicalDevice, AudioEndpoint endpoint) override;
    void SetOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    // The server's word that sinks or sources came or went: a filter whose
    // headset went is removed (and the default given back), and put back
    // when the headset returns.
    std::vector<int> WatchDescriptors() override;
    void Dispatch(int fd) override;

    // Removes what a run that ended without cleaning up left in the server
    // and puts back a default that still names a filter of ours. Done by the
    // constructor of a backend that hosts filters; public for tests.
    void RepairDefaults();

private:
    enum class Property { kNone, kEqualiserSwitch, kBand, kVoiceSwitch, kVoiceSelection, kSurround };

    static Property Classify(const AudioPropertyKey& key, int& band);
    std::optional<SoundServerNode> HeadsetNode(const std::string& physicalDevice, AudioEndpoint which,
                                               std::string& why);
    // Records `value` for the property; false with `error` for a value out of range.
    bool Record(Property property, int band, AudioNumber value, std::string& error);
    // Checks and records one setting; `which` is the filter it changes.
    AudioWrite Take(const std::string& physicalDevice, const AudioSetting& setting, AudioEndpoint& which);
    // Brings the filter of `which` in line with the recorded values.
    AudioWrite Apply(const std::string& physicalDevice, AudioEndpoint which);
    // Removes the filter of `which`, if there is one, giving the default back.
    AudioWrite Remove(AudioEndpoint which);
    void FollowHeadset();
    bool TakeDefault(AudioEndpoint which, const std::string& filterNode, std::string& error);
    bool GiveBackDefault(AudioEndpoint which, std::string& error);

    std::unique_ptr<ISoundFilterHost> host_;
    HeadsetNodeMatcher matcher_;
    SoundDefaultMemory defaults_;
    bool hostFilters_;

    bool equaliserOn_ = false;
    sound_filter::BandLevels bands_{};
    bool voiceOn_ = false;
    int voice_ = 0;  // 0..3
    // The filters in place, by endpoint: their node names, and the headset
    // node they serve.
    std::string equaliserNode_;
    std::string equaliserTarget_;
    std::string voiceNode_;
    std::string voiceTarget_;
    std::string lastDevice_;  // the headset the filters were last set for
    std::function<void()> onChange_;
    // What the filters in place were last given.
    BandGains appliedGains_{};
    int appliedVoice_ = -1;
};

}  // namespace ivra
