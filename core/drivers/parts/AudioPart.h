// A headset's sound, as the equaliser, microphone and voice panels and
// `ivractl audio` change it: the equaliser preset or custom curve, the
// microphone and monitor levels and switches, the voice changer. The values
// live in the sound system (through an audio-property backend) and, as a
// copy, in the profile. Found through the device's Audio().
//
// Every control has an availability: a control no backend serves is
// unavailable with its reason, and the panels show it disabled with that
// reason, never as a control that does nothing.
#pragma once

#include <string>
#include <vector>

#include "models/profile/HeadsetAudioSettings.h"

namespace ivra {

struct AudioControlState {
    bool available = false;
    std::string reason;    // when !available
    std::string servedBy;  // when available: what serves it ("ALSA card 2 'USB Headset'")
};

// What the panels show.
struct AudioView {
    int preset = 1;                        // 1..12, or kCustomEqualiser
    EqualiserLevels bands{};               // the current band levels
    std::vector<std::string> customNames;  // the custom curves in list order
    int customSelected = -1;               // index into customNames, -1 none
    bool micOn = true;                     // not muted
    int micLevel = 0;                      // 0..100
    bool monitorOn = false;
    int monitorLevel = 0;  // 0..100
    bool voiceOn = false;
    int voice = 0;                     // 1..4, 0 none chosen yet
    bool voiceChangerPresent = false;  // the chip reports one
    AudioControlState equaliser;
    AudioControlState mic;  // level and switch
    AudioControlState monitor;
    AudioControlState voiceChanger;
};

// How one audio change ended.
enum class AudioOutcome {
    kDone,         // set in the sound system and saved in the profile
    kRefused,      // out of range, no such entry: nothing changed
    kUnavailable,  // no backend serves the property: nothing changed
    kSetFailed,    // the sound system did not take it: nothing stored or saved
    kNotSaved,     // set, but the profile file could not be written
    kNameTaken,    // custom curve save: the name exists (compared without case)
    kListFull,     // custom curve save: kMaxCustomEqualisers exist
};

struct AudioChange {
    AudioOutcome outcome = AudioOutcome::kDone;
    std::string reason;  // for kRefused, kUnavailable, kSetFailed: what and why
    bool Ok() const { return outcome == AudioOutcome::kDone; }
};

// One property as `ivractl audio show` lists it.
struct AudioPropertyReading {
    std::string name;      // the chip's property name
    std::string endpoint;  // "playback" or "capture"
    bool available = false;
    double value = 0.0;  // when available and read
    bool read = false;   // available but the read failed: reason says why
    std::string reason;
    std::string servedBy;  // when available
};

class IAudioPart {
public:
    virtual ~IAudioPart() = default;

    virtual AudioView Audio() = 0;
    virtual std::vector<AudioPropertyReading> Properties() = 0;
    // The sound system's values again, after something outside the program
    // changed them (a mixer event); filters the program holds are left as
    // they are.
    virtual void Reread() = 0;

    // 1..12: the preset's levels on every band; kCustomEqualiser: the
    // selected custom curve (or the current bands when none is selected).
    virtual AudioChange SelectPreset(int preset) = 0;
    // A band dragged: switches to the custom curve with none selected.
    virtual AudioChange SetBand(int band, int level) = 0;
    virtual AudioChange SelectCustom(int index) = 0;
    // An empty name stores the current bands into the selected curve; a new
    // name appends the current bands as a new curve (refused when the name is
    // taken or the list full).
    virtual AudioChange SaveCustom(const std::string& name) = 0;
    // Deletes the selected curve; deleting the last returns to preset 1.
    virtual AudioChange DeleteCustom() = 0;

    virtual AudioChange SetMicLevel(int level) = 0;  // 0..100
    virtual AudioChange SetMicOn(bool on) = 0;
    virtual AudioChange SetMonitorLevel(int level) = 0;
    virtual AudioChange SetMonitorOn(bool on) = 0;
    virtual AudioChange SetVoiceOn(bool on) = 0;
    virtual AudioChange SelectVoice(int voice) = 0;  // 1..4; 0 is ignored (kDone, nothing changes)
};

}  // namespace ivra
