// Where a headset's sound properties live. A property is named as the
// headset's audio chip names it ("VolumeScalarControl", "EQ_Slider3", ...;
// audio/AudioPropertyNames.h) on one of the headset's two endpoints
// (playback or capture), sometimes with a channel. On Linux the sound card's
// mixer controls and the sound server's filters serve them; in tests and
// under --simulate a simulated set does. A property a backend cannot serve
// is reported unavailable with the reason, never faked.
//
// The sound device is found by the USB device that owns the headset's HID
// node (`physicalDevice`, as the HID backend names it).
//
// Backends are called on the owner (UI) thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ivra {

enum class AudioEndpoint : uint8_t { kPlayback, kCapture };

// A value as a property takes it: an integer (switches, selections,
// equaliser levels) or a float (level scalars 0.0..1.0).
struct AudioNumber {
    bool isFloat = false;
    int integer = 0;
    float real = 0.0F;

    static AudioNumber Int(int value) { return {false, value, 0.0F}; }
    static AudioNumber Float(float value) { return {true, 0, value}; }
    double AsDouble() const { return isFloat ? static_cast<double>(real) : static_cast<double>(integer); }
    bool operator==(const AudioNumber&) const = default;
};

// One property on one endpoint, with the channel the level properties take
// (-1 the microphone's, 0 or 1 the monitor's); nullopt for the others.
struct AudioPropertyKey {
    AudioEndpoint endpoint = AudioEndpoint::kCapture;
    std::string name;
    std::optional<int> channel;
    bool operator==(const AudioPropertyKey&) const = default;
};

// A read: the value, or why there is none.
struct AudioRead {
    bool ok = false;
    double value = 0.0;
    std::string reason;  // when !ok: "no sound card for this headset", "the card has no such control", ...
};

// A write: whether the backend took it, or why not.
struct AudioWrite {
    bool ok = false;
    std::string reason;
};

// Whether a backend serves a property for a device, and why not.
struct AudioAvailability {
    AudioAvailability() = default;
    AudioAvailability(bool isAvailable, std::string why = {}, std::string by = {})
        : available(isAvailable), reason(std::move(why)), servedBy(std::move(by)) {}

    bool available = false;
    std::string reason;    // when !available
    std::string servedBy;  // when available: "ALSA card 2 'USB Headset'", "PipeWire filter chain", ...
    // Whether the value outlives the program (the headset or its card keeps
    // it). A filter the program hosts does not: the program sets it from the
    // profile when the headset connects instead of reading it back.
    bool kept = true;
    // False when the property is not of a kind this backend ever serves (a
    // mixer asked for an equaliser band): where another backend has a reason
    // of its own, this one's is left out of the message.
    bool concerned = true;
};

// One property's new value in a batch (SetAll).
using AudioSetting = std::pair<AudioPropertyKey, AudioNumber>;

// The feature numbers of an endpoint: the first, fifth and seventh values of
// the chip's feature list. The capture endpoint's first number is a mask in
// which kVoiceChangerFeature says the voice changer is present.
using AudioFeatures = std::array<uint32_t, 3>;
constexpr uint32_t kVoiceChangerFeature = 0x20000;

class IAudioPropertyBackend {
public:
    virtual ~IAudioPropertyBackend() = default;

    // A short name for messages and `ivractl audio show` ("simulated", "ALSA mixer", ...).
    virtual std::string Name() const = 0;
    // Whether `key` is served for the device; asked before any read or write.
    virtual AudioAvailability Serves(const std::string& physicalDevice, const AudioPropertyKey& key) = 0;
    virtual AudioRead Get(const std::string& physicalDevice, const AudioPropertyKey& key) = 0;
    virtual AudioWrite Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) = 0;
    // The endpoint's feature numbers; nullopt when the backend cannot tell.
    virtual std::optional<AudioFeatures> Features(const std::string& physicalDevice, AudioEndpoint endpoint) = 0;
    // Several values at once, as one change (an equaliser curve: the switch
    // and ten bands). A backend whose changes are costly (a filter that must
    // be reloaded) applies them in one step; the default sets them one by
    // one. The answer is the first failure (its reason begins with the
    // property's name), or ok.
    virtual AudioWrite SetAll(const std::string& physicalDevice, const std::vector<AudioSetting>& settings) {
        AudioWrite result{true, {}};
        for (const auto& [key, value] : settings) {
            const AudioWrite write = Set(physicalDevice, key, value);
            if (!write.ok && result.ok) result = {false, key.name + ": " + write.reason};
        }
        return result;
    }
    // Called on the owner thread when something outside the program changed
    // a value (a mixer event), so the page can show it again; backends
    // without such events never call it.
    virtual void SetOnChange(std::function<void()> onChange) { (void)onChange; }

    // The descriptors the owner's loop watches for reading on the backend's
    // behalf (a mixer's events, a sound card coming or going). When one is
    // ready the owner calls Dispatch(fd) on its thread, and asks for the
    // set again afterwards: it may change after Dispatch or after any call
    // that opens or closes a card. No descriptor, no wake-up.
    virtual std::vector<int> WatchDescriptors() { return {}; }
    virtual void Dispatch(int fd) { (void)fd; }
};

}  // namespace ivra
