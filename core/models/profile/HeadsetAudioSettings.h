// The headset's sound settings as its profile section keeps them:
// "SystemSetStages" (the eight values below), "EQHzValueInfo" (the band
// levels of each preset applied, by preset number), "CustomEQNameInfo" and
// "CustomEQHzValueInfo" (the user's named curves, parallel arrays).
//
// Reading never throws: a missing section or member, or one of the wrong
// type, reads as 0 (a curve with fewer than ten levels is filled with 0; the
// two custom arrays of different lengths give the shorter count, at most
// kMaxCustomEqualisers). Values are kept to their ranges; an "EqType"
// outside 1..13 reads as 0 (none) and a "CustomEqSeletIndex" that names no
// curve as -1 (none). Writing keeps the section's other members.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <json/value.h>

namespace ivra {

constexpr int kEqualiserBands = 10;
constexpr int kEqualiserPresets = 12;  // presets 1..12
constexpr int kCustomEqualiser = 13;   // the preset number of the custom curve
constexpr int kMaxCustomEqualisers = 20;
// A band's level: the range of the band sliders.
constexpr int kMinBandLevel = -20;
constexpr int kMaxBandLevel = 20;
constexpr int kVoiceChoices = 4;  // voices 1..4

using EqualiserLevels = std::array<int, kEqualiserBands>;

// "SystemSetStages".
struct HeadsetAudioStages {
    int voiceOn = 0;         // "MagicEnable" 0/1
    int voice = 0;           // "MagicType" 1..4, 0 none yet
    int preset = 0;          // "EqType" 1..12, 13 custom
    int customSelected = 0;  // "CustomEqSeletIndex", -1 none
    int micOn = 0;           // "MicInSelect" 1 = not muted
    int micLevel = 0;        // "MicInValue" 0..100
    int monitorOn = 0;       // "MicMoniterSelect"
    int monitorLevel = 0;    // "MicMoniterValue"
    bool operator==(const HeadsetAudioStages&) const = default;
};

struct CustomEqualiser {
    std::string name;
    EqualiserLevels levels{};
    bool operator==(const CustomEqualiser&) const = default;
};

struct HeadsetAudioSettings {
    HeadsetAudioStages stages;
    std::vector<CustomEqualiser> custom;
    // The custom curve no saved curve names (a band dragged), as last set:
    // the sound server's equaliser ends with the program, so the curve is
    // kept here to be set again at the next start. Older versions ignore it.
    EqualiserLevels unsavedCurve{};
    bool operator==(const HeadsetAudioSettings&) const = default;
};

// The built-in levels of presets 1..12 (preset 5 is flat).
const EqualiserLevels& EqualiserPresetLevels(int preset);

HeadsetAudioSettings ReadHeadsetAudio(const Json::Value& deviceSection);
void WriteHeadsetAudioStages(const HeadsetAudioStages& stages, Json::Value& deviceSection);
// "EQHzValueInfo" element `preset` (1..12); a preset outside 1..13 is written
// as preset 1 and preset 13 writes nothing.
void WritePresetLevels(int preset, const EqualiserLevels& levels, Json::Value& deviceSection);
// The levels element `preset` holds; members missing there are created as 0.
EqualiserLevels ReadPresetLevels(int preset, Json::Value& deviceSection);
void WriteCustomEqualisers(const std::vector<CustomEqualiser>& custom, Json::Value& deviceSection);
// Keeps the unsaved custom curve ("CustomEqCurrent").
void WriteUnsavedCurve(const EqualiserLevels& levels, Json::Value& deviceSection);

}  // namespace ivra
