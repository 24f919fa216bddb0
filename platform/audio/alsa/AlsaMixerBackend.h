// The headset's microphone and monitor (sidetone) on its USB sound card's
// ALSA mixer, as an audio-property backend. It serves, on the capture
// endpoint:
//
//   microphone  level, dB, dB range and step, mute  the capture volume and
//                                                   switch of the first of
//                                                   "Mic", "Headset",
//                                                   "Microphone", "Capture"
//                                                   with a capture volume,
//                                                   else of any control with
//                                                   one
//   monitor     the same with the AA names          the playback volume and
//                                                   switch of "Sidetone",
//                                                   else of "Mic" or
//                                                   "Microphone"
//
// Levels (0..1) map onto the controls as alsamixer shows them
// (MixerLevelScale.h); dB values are dB; mute is the switch turned off. A
// control without a switch, a card without a sidetone control, a control
// without a dB scale: those properties are unavailable with the reason.
// Everything else is left to the backends after this one.
//
// Mixers open when a property of their device is first asked. Their events
// and a udev watch on sound cards are given to the owner's loop: a value
// changed outside calls onChange; a card that goes away is closed (its
// properties unavailable) and opened again when asked after it is back.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AlsaMixerDevice.h"
#include "MixerDevice.h"
#include "SoundCardEvents.h"
#include "audio/AudioPropertyBackend.h"
#include "audio/SoundCardLocator.h"

namespace ivra {

class AlsaMixerBackend final : public IAudioPropertyBackend {
public:
    static constexpr const char* kNotMixerProperty = "the sound card's mixer does not do this";

    // Watches sound cards through udev.
    explicit AlsaMixerBackend(const SoundCardLocator& locator, MixerOpener opener = OpenAlsaMixer);
    // With the given watch (null: none; a card that failed to open is then
    // tried again at every question instead of when a card comes).
    AlsaMixerBackend(const SoundCardLocator& locator, MixerOpener opener, std::unique_ptr<ISoundCardEvents> cardEvents);
    ~AlsaMixerBackend() override;
    AlsaMixerBackend(const AlsaMixerBackend&) = delete;
    AlsaMixerBackend& operator=(const AlsaMixerBackend&) = delete;

    std::string Name() const override { return "ALSA mixer"; }
    AudioAvailability Serves(const std::string& physicalDevice, const AudioPropertyKey& key) override;
    AudioRead Get(const std::string& physicalDevice, const AudioPropertyKey& key) override;
    AudioWrite Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) override;
    std::optional<AudioFeatures> Features(const std::string&, AudioEndpoint) override { return std::nullopt; }
    void SetOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    std::vector<int> WatchDescriptors() override;
    void Dispatch(int fd) override;

private:
    enum class Role { kMicrophone, kMonitor };
    enum class Kind { kLevel, kDb, kMaxDb, kMinDb, kStepDb, kMute };
    struct Property {
        Role role;
        Kind kind;
    };
    struct Control {
        MixerControlId id;
        MixerDirection direction = MixerDirection::kCapture;
        bool volume = false;
        bool switched = false;
    };
    // The level last set and the raw step it landed on, so that reading it
    // back gives the level set rather than the step's rounded level.
    struct SetLevel {
        long raw = 0;
        double level = 0.0;
    };
    struct Card {
        SoundCard card;
        std::string label;  // "card 2 'USB Headset'"
        std::unique_ptr<IMixerDevice> mixer;
        std::string why;  // when there is no mixer
        std::optional<Control> microphone;
        std::optional<Control> monitor;
        std::array<std::optional<SetLevel>, 2> setLevel;  // by Role
    };
    // A property resolved to the control that serves it.
    struct Target {
        Card* card = nullptr;
        const Control* control = nullptr;
        Property property{};
        int channel = 0;
    };

    static std::optional<Property> PropertyOf(const AudioPropertyKey& key);
    Card& Open(const std::string& physicalDevice);
    // Chooses the microphone and monitor controls among the card's.
    static void PickControls(Card& card);
    std::optional<Target> Resolve(const std::string& physicalDevice, const AudioPropertyKey& key, std::string& why);
    std::optional<double> ReadLevel(const Target& target, std::string& why);
    std::optional<long> NearestRawOfDb(const Target& target, double db, double level, std::string& why);
    void Changed();

    SoundCardLocator locator_;  // a copy: two paths
    MixerOpener opener_;
    std::unique_ptr<ISoundCardEvents> cardEvents_;
    std::map<std::string, Card> cards_;  // by physical device
    std::function<void()> onChange_;
};

}  // namespace ivra
