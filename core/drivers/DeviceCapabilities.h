// What a device has, as plain data: profiles, keys and the actions they
// take, its light zone and, per effect, the parameters the effect takes,
// the settings it keeps with their ranges, DPI stages, report rates, power
// and audio properties. Each driver publishes its protocol's description;
// a catalogue option row may narrow it (a model with fewer effects), and
// what the device reports at connect fills in the rest. The panels show,
// hide and bound their controls from it and the command line validates and
// prints it, so neither needs to know the device's kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "discovery/CapabilityLimits.h"
#include "models/lighting/SameMode.h"

namespace ivra {

// How the device's lights are laid out.
enum class LightZoneShape { kNone, kSingle, kLinear, kMatrix };

// Which pair of words the two direction choices of an effect read as.
enum class DirectionWords { kSideways, kTurning, kOutwards, kDownwards };

// The parameters one light effect takes.
struct EffectCapability {
    uint8_t index = 0;         // the effect's index in the device's effect list
    bool multicolour = false;  // a hue cycle instead of the fixed colour
    bool fixedColour = false;  // one colour chosen by the user
    bool brightness = false;   // 0..maxBrightness
    bool speed = false;        // 0..maxSpeed
    bool direction = false;    // one of two directions
    DirectionWords directionWords = DirectionWords::kSideways;
    bool ownColours = false;     // the effect makes its colours itself: no colour choice at all
    bool perLedColours = false;  // every LED painted by the user (custom colour groups)
    bool music = false;          // follows the sound: music colours and modes
    bool sameMode = false;       // can be applied to every device at once

    bool operator==(const EffectCapability&) const = default;
};

struct LightCapabilities {
    LightZoneShape shape = LightZoneShape::kNone;
    int ledCount = 0;
    // For a matrix: the page position of each LED (empty: LED n at position n).
    std::vector<int> positions;
    std::vector<EffectCapability> effects;  // in effect-list order
    int maxBrightness = 4;
    int maxSpeed = 4;
    int customGroups = 0;  // stored per-LED colour groups
    // The effect that shows each common effect of synchronised lighting.
    light::CommonEffectColumn commonEffects = light::kNoCommonEffects;

    const EffectCapability* Effect(int index) const;
    bool operator==(const LightCapabilities&) const = default;
};

// A value the device keeps among its settings (report rate, key repeat, a
// switch), by the name the profile, the panels and the command line share.
struct SettingCapability {
    std::string name;
    int min = 0;
    int max = 0;
    bool writesDevice = true;  // false: kept in the profile only (the computer's business)

    bool operator==(const SettingCapability&) const = default;
};

struct DpiCapabilities {
    int stages = 0;  // 0: the device has no DPI stages
    // From the device's information block at connection; 0 before it.
    int minDpi = 0;
    int maxDpi = 0;
    int step = 0;
    int maxLevel = 0;
    bool operator==(const DpiCapabilities&) const = default;
};

// A key the device names itself (a mouse's buttons): the command line's
// name and the language key of its label. Devices whose keys the page
// names (a keyboard) have none.
struct NamedKey {
    std::string name;
    std::string languageKey;
    bool operator==(const NamedKey&) const = default;
};

struct RecoilCapabilities {
    int guns = 0;  // 0: no recoil patterns
    int bullets = 0;
    int maxDistance = 255;
    int maxDelay = 65535;
    bool operator==(const RecoilCapabilities&) const = default;
};

struct PowerCapabilities {
    bool battery = false;
    bool charger = false;    // reports a charge state
    bool phoneType = false;  // reports the phone on its charging surface
    bool operator==(const PowerCapabilities&) const = default;
};

// One property of a headset's sound (a level, a switch, an equaliser band).
struct AudioPropertyCapability {
    std::string name;
    int min = 0;
    int max = 0;
    bool available = false;  // false: no backend serves it here
    bool operator==(const AudioPropertyCapability&) const = default;
};

struct DeviceCapabilities {
    bool profiles = false;
    int keyCount = 0;                 // keys or buttons the user can assign
    uint32_t keyActions = 0;          // bit n set: the keys take assignments of type n
    std::vector<NamedKey> namedKeys;  // per key-list position, for devices that name their keys
    bool macros = false;
    bool systemSettingsOwnPage = false;  // the settings have a page of their own
    bool receiver = false;               // can be reached through a receiver
    LightCapabilities lights;
    std::vector<SettingCapability> settings;
    DpiCapabilities dpi;
    RecoilCapabilities recoil;
    std::vector<int> reportRates;  // Hz, in the order the device numbers them
    PowerCapabilities power;
    std::vector<AudioPropertyCapability> audio;

    const SettingCapability* Setting(const std::string& name) const;
    bool operator==(const DeviceCapabilities&) const = default;
};

// The protocol's description narrowed by a model's limits: effects not
// listed are dropped, and without per-LED colours so are the effects that
// need them.
DeviceCapabilities NarrowCapabilities(DeviceCapabilities capabilities, const CapabilityLimits& limits);

}  // namespace ivra
