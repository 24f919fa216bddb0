// The headset's sound, over an audio-property backend: the start-up pass
// that checks each property (and sets one that cannot be read to 0), the
// reading of the current values into the profile's copy, and the panels'
// and command line's changes (IAudioPart). A property no backend serves is
// unavailable with its reason; nothing is set through it.
//
// The values are kept in the profile's "SystemSetStages" and equaliser
// sections through IHeadsetProfileAccess, which the headset's driver
// implements over its profile (read-modify-write under the kind folder's
// lock, written atomically).
//
// Owner thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "audio/AudioPropertyBackend.h"
#include "drivers/parts/AudioPart.h"
#include "models/profile/HeadsetAudioSettings.h"

namespace ivra {

class IHeadsetProfileAccess {
public:
    virtual ~IHeadsetProfileAccess() = default;
    // A copy of the current profile's device section.
    virtual Json::Value DeviceSection() = 0;
    // Runs `change` on the device section and saves the profile; false when
    // the file could not be written (the change is then not kept).
    virtual bool ModifyDeviceSection(const std::function<void(Json::Value&)>& change) = 0;
};

class HeadsetAudio final : public IAudioPart {
public:
    // `backend` may be null: no sound system reachable, every control
    // unavailable with that reason.
    HeadsetAudio(IAudioPropertyBackend* backend, IHeadsetProfileAccess& profile);

    // The USB device whose sound card serves the properties (set when the
    // headset's interface opens; empty while it is away).
    void SetPhysicalDevice(std::string physicalDevice);

    // Once per page build: checks every property of the start-up list and
    // sets one whose read fails to 0 (only where the backend serves it),
    // then reads the current values. With the headset away the check waits
    // for the first ReadCurrentValues with the headset there.
    void StartUp();
    // At connection and start-up: the sound system's current values into
    // the profile's "SystemSetStages" (and the view).
    void ReadCurrentValues();
    // The values the program's own sound filters hold (they end with the
    // program) set from the profile: at connection, and when the profile
    // was loaded again (another profile chosen, or changed by ivractl).
    void ApplyHeldValues();
    // The properties the start-up pass checks, in its order.
    static std::vector<AudioPropertyKey> StartUpProperties();

    // ---- IAudioPart --------------------------------------------------------
    AudioView Audio() override;
    std::vector<AudioPropertyReading> Properties() override;
    void Reread() override;
    AudioChange SelectPreset(int preset) override;
    AudioChange SetBand(int band, int level) override;
    AudioChange SelectCustom(int index) override;
    AudioChange SaveCustom(const std::string& name) override;
    AudioChange DeleteCustom() override;
    AudioChange SetMicLevel(int level) override;
    AudioChange SetMicOn(bool on) override;
    AudioChange SetMonitorLevel(int level) override;
    AudioChange SetMonitorOn(bool on) override;
    AudioChange SetVoiceOn(bool on) override;
    AudioChange SelectVoice(int voice) override;

    // The reason every control gives when there is no backend at all.
    static constexpr const char* kNoBackendReason = "no sound-system backend yet";
    static constexpr const char* kNotConnectedReason = "the headset is not connected";

private:
    // Whether the key is served, then the read or write; a key not served
    // is never read or written.
    AudioAvailability Availability(const AudioPropertyKey& key);
    AudioRead Read(const AudioPropertyKey& key);
    AudioWrite Write(const AudioPropertyKey& key, AudioNumber value);
    // The first of `keys` not served, as the control's state.
    AudioControlState ControlState(const std::vector<AudioPropertyKey>& keys);
    std::optional<bool> VoiceChangerPresent();
    // Served, and not reported absent by the chip's feature numbers.
    AudioControlState VoiceChangerState();

    void CheckStartUpProperties();
    // The sound system's values into the profile's copy; with `setHeld`,
    // the values the program's own filters hold are set from the profile.
    void ReadValues(bool setHeld);
    HeadsetAudioSettings Settings();
    // Sets the equaliser on and every band; the failures joined in `failure`.
    bool ApplyBands(const EqualiserLevels& levels, std::string& failure);
    // The sound system's bands into bands_, when every one can be read.
    void ReadBands();
    // The profile's voice changer choice into the sound system.
    void ApplyVoice(const HeadsetAudioStages& stages);
    // The bands the profile's choice stands for, until the sound system's are read.
    EqualiserLevels ProfileBands(const HeadsetAudioSettings& settings);
    AudioChange Save(const std::function<void(Json::Value&)>& change, AudioChange result);
    // A level or switch of the microphone or the monitor (the control's
    // scalar and mute properties); nothing is kept when the set fails.
    AudioChange SetLevel(int level, const AudioPropertyKey& scalar, const AudioPropertyKey& mute,
                         const AudioPropertyKey& volume, int HeadsetAudioStages::*field, const char* what);
    AudioChange SetSwitch(bool on, const AudioPropertyKey& scalar, const AudioPropertyKey& mute,
                          int HeadsetAudioStages::*field);

    IAudioPropertyBackend* backend_;
    IHeadsetProfileAccess& profile_;
    std::string physicalDevice_;
    EqualiserLevels bands_{};  // the levels last set or shown
    bool bandsKnown_ = false;  // bands_ holds the sound system's or the last set levels
    bool startUpPending_ = false;
};

}  // namespace ivra
