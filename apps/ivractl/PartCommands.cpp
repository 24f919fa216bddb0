// The verbs that work on a connected device through its parts: device
// sync and readback, light show/set, key show/set/default, macro write,
// settings show/set. Each picks the device the way the program connects it
// (DeviceSession), checks its arguments against the device's capabilities
// and then runs the parts' operations on the owner thread.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <json/writer.h>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "PartCommands.h"
#include "models/keys/Assignment.h"
#include "models/keys/AssignmentFromName.h"
#include "models/keys/AssignmentName.h"
#include "models/keys/EnglishKeyNames.h"
#include "models/profile/MacroList.h"
#include "models/keys/ValueChecks.h"
#include "models/lighting/LightNames.h"
#include "models/lighting/LightSettings.h"
#include "models/profile/KeyboardSystemStages.h"
#include "services/DeviceService.h"
#include "services/KindRegistry.h"
#include "VerbTable.h"

namespace ivra::cli {

namespace {

// Declared ahead because the verb tables below refer to these handlers before their bodies appear.
int ShowOrSetLight(CommandContext& context, const std::vector<std::string>& args);
int RunPreviewVerb(CommandContext& context, const std::vector<std::string>& args);
int RunStreamVerb(CommandContext& context, const std::vector<std::string>& args);
int RunSameModeVerb(CommandContext& context, const std::vector<std::string>& args);
int ShowOrSetSettings(CommandContext& context, const std::vector<std::string>& args);

// The help lines of `light set`. The options themselves are read by ParseLightOptions against
// kLightFields, with --colour handled apart, so these lines and that table must be kept in step.
constexpr VerbOption kLightSetOptions[] = {
    {"--effect N", "effect index (see \"light show\" for the list)"},
    {"--brightness N", "0..4"},
    {"--speed N", "0..4 (4 fastest)"},
    {"--direction N", "1 = first direction, 0 = second"},
    {"--multicolour N", "1 = colours from the hue wheel, 0 = the fixed colour"},
    {"--colour RRGGBB", "the fixed colour"},
    {"--preset N", "colour preset 0..3"},
    {"--group N", "custom colour group, below the device's number of groups"},
};

// The help lines listed under the audio verb, whose words RunLightAudio reads.
constexpr VerbOption kAudioOptions[] = {
    {"--mode N", "music light mode 0..6"},
    {"--background RRGGBB", "the background colour"},
    {"--foreground RRGGBB", "the foreground colour"},
    {"--multicolour 0|1", "1 = the seven colours instead of the foreground"},
};

// show and set share ShowOrSetLight, which tells them apart by args[0]. paint, group and audio get
// the whole word list, verb included, while preview, stream and same-mode go through wrappers that
// drop the verb word.
constexpr Verb kLightVerbList[] = {
    {"show", "", "the device's light record (from its profile)", ShowOrSetLight},
    {"set", "OPTIONS", "change it, save the profile and write the device:", ShowOrSetLight, kLightSetOptions},
    {"preview",
     "[--frames N] [--effect N]",
     "\nprint the colour buffer step by step as the effect\n"
     "engine computes it",
     RunPreviewVerb,
     {},
     VerbListing::kListed,
     VerbHelp::kOwn},
    {"paint", "--keys POS[,POS...] (--colour RRGGBB | --off)",
     "\ncustom effect: paint the keys (or turn them off) in the\n"
     "group in use, save it and send it to the keyboard",
     RunLightPaint},
    {"group", "show|save|upload N",
     "\na stored custom group's colours per position; the keys'\n"
     "colours saved as group N; group N sent to the keyboard",
     RunLightGroup},
    {"audio", "show | set OPTIONS", "\nthe music light record; set changes it and saves it:", RunLightAudio,
     kAudioOptions},
    {"stream",
     "[--effect N] [--for-ms N]",
     "\nstream the effect to the keyboard and print the frames\n"
     "sent and dropped per second",
     RunStreamVerb,
     {},
     VerbListing::kListed,
     VerbHelp::kOwn},
    {"same-mode",
     "on|off",
     "\nevery present device takes the --kind device's effect\n"
     "(breathing, steady or off) and saves it; off: each shows\n"
     "its saved record again",
     RunSameModeVerb,
     {},
     VerbListing::kListed,
     VerbHelp::kOwn},
};

// The light noun's table. RunLightCommand uses it to dispatch, and UsageError prints its help with
// every light usage error.
constexpr VerbTable kLightVerbs{
    .noun = "light",
    .head = "Usage: ivractl [--simulate keyboard] light VERB [options]\n\n",
    .descriptionColumn = 22,
    .verbs = kLightVerbList,
};

// Fixed help for the keyboard, used when neither --kind nor a picked device supplies the settings.
// SettingsHelp builds a per-device list instead.
constexpr VerbOption kSettingsSetOptions[] = {
    {"--repeat N", "repeat rate (profile only)"},
    {"--delay N", "repeat delay 0..3 = 250..1000 ms (profile only)"},
    {"--winlock 0|1", "Windows-key lock"},
    {"--wflag 0|1", "W switch"},
    {"--key6 0|1", "6-key switch"},
    {"--rate N", "report rate choice 0..3"},
};

// Both verbs go to ShowOrSetSettings. SettingsHelp copies these two entries by index and replaces
// their descriptions and set's options, so the order show, set must stay.
constexpr Verb kSettingsVerbList[] = {
    {"show", "", "the keyboard's system settings (from its profile)", ShowOrSetSettings},
    {"set", "OPTIONS",
     "change them and save the profile; the switches and the\n"
     "report rate are also written to the keyboard:",
     ShowOrSetSettings, kSettingsSetOptions},
};

// The fallback settings table. SettingsHelp copies it and replaces its head and verbs.
constexpr VerbTable kSettingsVerbs{
    .noun = "settings",
    .head = "Usage: ivractl [--simulate keyboard] settings VERB [options]\n\n",
    .descriptionColumn = 22,
    .verbs = kSettingsVerbList,
    .unknownVerbError = "unknown verb or arguments",
};

// Uppercase hex with no separators, two digits per byte: {0x0A, 0xFF} gives "0AFF", and an empty
// vector gives "". The 4-byte buffer holds two digits and the terminator.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char byte[4];
    for (uint8_t value : bytes) {
        std::snprintf(byte, sizeof byte, "%02X", value);
        text += byte;
    }
    return text;
}

// The three assignment bytes separated by spaces, e.g. type 0x01, 0x04, 0x00 gives "01 04 00". The
// 12-byte buffer holds the eight characters and the terminator.
std::string HexAssignment(const AssignmentSlot& slot) {
    char text[12];
    std::snprintf(text, sizeof text, "%02X %02X %02X", slot.type, slot.byte1, slot.byte2);
    return text;
}

// The assignment's English name; a macro key is named by its macro.
std::string EnglishName(Assignment assignment, const std::vector<std::string>& macroNames, KeyDeviceFamily family) {
    // macroNames lets a macro assignment be shown under its macro's name, and family chooses
    // keyboard or mouse naming.
    return EnglishAssignmentText(AssignmentName(assignment, macroNames, family));
}

// How the device's assignments are named: a device that names its own keys
// (a mouse's buttons) the mouse's way, any other the keyboard's.
KeyDeviceFamily FamilyOf(const DeviceCapabilities& capabilities) {
    return capabilities.namedKeys.empty() ? KeyDeviceFamily::kKeyboard : KeyDeviceFamily::kMouse;
}

// The key-list position of the key the device names `name` (any case), or -1.
int NamedKeyPosition(const DeviceCapabilities& capabilities, const std::string& name) {
    // Both sides are lowercased byte by byte, so "Left" matches "left". The cast to unsigned char
    // keeps tolower defined for bytes above 127. If two names differ only in case, the first one
    // found wins.
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (size_t p = 0; p < capabilities.namedKeys.size(); ++p) {
        if (lower(capabilities.namedKeys[p].name) == lower(name)) return static_cast<int>(p);
    }
    return -1;
}

// "left, right, ..." for messages.
std::string NamedKeysText(const DeviceCapabilities& capabilities) {
    std::string text;
    // No separator goes before the first name; a device with no named keys gives "".
    for (const NamedKey& key : capabilities.namedKeys) text += (text.empty() ? "" : ", ") + key.name;
    return text;
}

// Flattens a light record into the fields Print shows. An effect index beyond the name list gets
// an empty effectName. Any nonzero multiColor byte becomes true.
Json::Value LightJson(const light::LightSettings& light, const light::LightNameLists& names) {
    Json::Value out(Json::objectValue);
    const unsigned effect = light.effect;
    out["effect"] = effect;
    out["effectName"] = effect < names.names.size() ? names.names[effect] : std::string();
    out["deviceCode"] = light::DeviceEffectCode(names, effect);
    out["brightness"] = light.brightness;
    out["speed"] = light.speed;
    out["direction"] = light.direction;
    out["multicolour"] = light.multiColor != 0;
    char colour[8];
    // Six uppercase hex digits plus terminator fill the 8-byte buffer, e.g. red 255, green 128,
    // blue 0 gives "FF8000".
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", light.colour.red, light.colour.green, light.colour.blue);
    out["colour"] = colour;
    out["preset"] = light.colourPreset;
    out["group"] = light.customGroup;
    return out;
}

// The device's settings by their names; a repeat delay also as its label.
Json::Value SettingsJson(KestrelUSBDevice& device, const std::string& delayPrefix) {
    Json::Value out(Json::objectValue);
    ISettingsPart* part = device.Settings();
    // A device without a settings part yields an empty object, which Print shows as no lines.
    if (part == nullptr) return out;
    for (const SettingCapability& setting : device.Capabilities().settings) {
        const std::optional<int> value = part->Value(setting.name);
        // A setting the part has no value for is left out rather than shown as 0.
        if (!value) continue;
        out[setting.name] = *value;
        // The label joins the prefix with the delay text: ReadBack passes an empty prefix,
        // `settings` passes "Repeat delay ".
        if (setting.name == "delay") out["delayLabel"] = RepeatDelayLabel(delayPrefix, static_cast<uint16_t>(*value));
        const std::vector<int>& rates = device.Capabilities().reportRates;
        // rate is an index into the device's reportRates, and rateHz is added only when the index
        // falls inside that list. E.g. value 2 with rates {125, 250, 500, 1000} gives rateHz 500;
        // value 7 gives none.
        if (setting.name == "rate" && *value >= 0 && static_cast<size_t>(*value) < rates.size()) {
            out["rateHz"] = rates[static_cast<size_t>(*value)];
        }
    }
    return out;
}

// A device without keys (the mouse pad, the headset) is synchronised all the
// same: its light record and power record are what the sync read.
int SyncWithoutKeys(CommandContext& context, DeviceSession& session) {
    Json::Value out(Json::objectValue);
    // Every device call runs inside OnOwner. out is filled there and printed only after the call
    // returns.
    session.OnOwner([&] {
        KestrelUSBDevice& device = session.Device();
        out["synchronised"] = true;
        if (ILightingPart* lighting = device.Lighting())
            out["light"] = LightJson(lighting->Light(), lighting->EffectNames());
        if (IPowerPart* power = device.Power()) {
            const PowerStatus status = power->Status();
            // Battery and charge state are reported only when the status is known, so an unknown
            // reading is absent rather than shown as 0.
            if (status.known) {
                out["battery"] = status.batteryPercent;
                out["chargeState"] = static_cast<int>(status.charge);
            }
        }
    });
    if (context.Options().json) {
        WriteJsonLine(context.Out(), out);
    } else {
        // Text mode prints the battery and the light record but not the charge state, which only
        // the JSON carries.
        context.Out() << "synchronised (the " << session.DeviceName() << " has no keys)\n";
        if (out.isMember("battery")) context.Out() << "battery: " << out["battery"].asInt() << "\n";
        if (out.isMember("light")) Print(context, out["light"]);
    }
    // Returns done whatever was read; a missing light or power part is not a failure.
    return kExitDone;
}

// device sync: takes a device with any part. A keyless device gets the short summary; otherwise
// the key table is read with its position map. The exit code is failed when the key table was not
// read, even though the output is still printed.
int Sync(CommandContext& context) {
    DeviceSession session(context, NeededPart::kAny);
    if (!Connect(context, session)) return kExitFailed;
    bool hasKeys = true;
    // The keys part is looked up on the owner thread, like every other device call here, before
    // the path is chosen.
    session.OnOwner([&] { hasKeys = session.Device().Keys() != nullptr; });
    if (!hasKeys) return SyncWithoutKeys(context, session);
    Json::Value out(Json::objectValue);
    session.OnOwner([&] {
        const KeyTableView table = session.Device().Keys()->KeyTable();
        out["keyCount"] = table.keyCount;
        out["macroMemoryBytes"] = table.macroMemoryBytes;
        out["keyTableValid"] = table.valid;
        out["keyTable"] = Hex(table.table);
        out["ledMap"] = Hex(table.ledMap);
        Json::Value positions(Json::arrayValue);
        Json::Value unmapped(Json::arrayValue);
        for (const KeyTableView::Position& position : table.positions) {
            // A negative key means no key sits at that position. Such positions go to unmapped
            // instead of positions.
            if (position.key < 0) {
                unmapped.append(position.position);
                continue;
            }
            Json::Value entry(Json::objectValue);
            entry["position"] = position.position;
            entry["key"] = position.key;
            // A negative led means none. It is stored as JSON null and printed as "-".
            entry["led"] = position.led < 0 ? Json::Value() : Json::Value(position.led);
            positions.append(entry);
        }
        out["positions"] = positions;
        out["unmapped"] = unmapped;
    });
    if (context.Options().json) {
        WriteJsonLine(context.Out(), out);
    } else {
        std::ostream& o = context.Out();
        o << "keys: " << out["keyCount"].asInt() << ", macro memory: " << out["macroMemoryBytes"].asInt()
          << " bytes, key table " << (out["keyTableValid"].asBool() ? "read" : "NOT read (uploads refused)") << "\n";
        o << "position  key  led\n";
        for (const Json::Value& entry : out["positions"]) {
            // Widths 8, 4 and 4 line up under the header "position  key  led", and 40 bytes hold
            // the row.
            char line[40];
            std::snprintf(line, sizeof line, "%8d %4d %4s\n", entry["position"].asInt(), entry["key"].asInt(),
                          entry["led"].isNull() ? "-" : std::to_string(entry["led"].asInt()).c_str());
            o << line;
        }
        o << "positions without a key:";
        for (const Json::Value& p : out["unmapped"]) o << " " << p.asInt();
        o << "\n";
    }
    return out["keyTableValid"].asBool() ? kExitDone : kExitFailed;
}

// Why a read-back did not end in the profile, or "" when it did.
std::string ReadBackFailure(const ReadBackResult& back, const std::string& device) {
    using Outcome = ReadBackResult::Outcome;
    // The detail is added in parentheses only when present, e.g. detail "timeout" gives "
    // (timeout)".
    const std::string why = back.detail.empty() ? "" : " (" + back.detail + ")";
    switch (back.outcome) {
        case Outcome::kStored:
        // Stored and taken both count as success and give no reason.
        case Outcome::kTaken: return {};
        case Outcome::kClosed: return "the " + device + " was closed before its settings could be read";
        case Outcome::kSlotUnreadable:
            return "the " + device + "'s active settings slot could not be read" + why + "; nothing was changed";
        case Outcome::kRecordUnreadable:
            return "the " + device + "'s settings record could not be read" + why + "; nothing was changed";
        case Outcome::kNotSaved: return "the settings were read but the profile could not be saved";
        case Outcome::kNotSupported: return "the " + device + " has no settings to read back";
    }
    // Reached only for an outcome value the switch does not list.
    return "the settings read-back failed";
}

// device readback: asks the device for its active settings slot and record. It then shows the
// slot, the record in hex, and the light and settings as the parts hold them after the read.
int ReadBack(CommandContext& context) {
    DeviceSession session(context, NeededPart::kAny);
    if (!Connect(context, session)) return kExitFailed;
    KestrelUSBDevice& device = session.Device();
    Json::Value out(Json::objectValue);
    ReadBackResult back;
    session.OnOwner([&] {
        back = device.ReadBackSettings();
        // Slot and record are copied before it is known whether the read worked. They are printed
        // only if back.Read() holds.
        out["slot"] = back.slot;
        out["record"] = Hex(back.record);
        if (ILightingPart* lighting = device.Lighting())
            out["light"] = LightJson(lighting->Light(), lighting->EffectNames());
        if (device.Settings() != nullptr) out["settings"] = SettingsJson(device, "");
    });
    // A record that was never read is not printed as if it had been.
    if (!back.Read()) return Failed(context, ReadBackFailure(back, session.DeviceName()));
    if (context.Options().json) {
        WriteJsonLine(context.Out(), out);
    } else {
        context.Out() << "active slot " << out["slot"].asInt() << ": " << out["record"].asString() << "\n";
        if (out.isMember("light")) Print(context, out["light"]);
        if (out.isMember("settings")) Print(context, out["settings"]);
    }
    // When Read holds but Ok does not, the output above is still printed and the failure is
    // reported after it.
    if (!back.Ok()) return Failed(context, ReadBackFailure(back, session.DeviceName()));
    return kExitDone;
}

// One option of `light set`: where its value goes and its fixed range (the
// capability-bound ones are checked against the device).
struct LightOption {
    const char* name;
    // The byte member of LightSettings that ApplyTo writes.
    uint8_t light::LightSettings::*field;
    long most;  // the fixed maximum; -1: bound by the device
};

// Parsing caps the -1 entries at 255, a byte's limit, and CheckLightRanges narrows them to the
// device. --direction, --multicolour and --preset have fixed limits checked during parsing.
// --colour is absent because it is three bytes, parsed apart.
constexpr LightOption kLightFields[] = {
    {"--effect", &light::LightSettings::effect, -1},         {"--brightness", &light::LightSettings::brightness, -1},
    {"--speed", &light::LightSettings::speed, -1},           {"--direction", &light::LightSettings::direction, 1},
    {"--multicolour", &light::LightSettings::multiColor, 1}, {"--preset", &light::LightSettings::colourPreset, 3},
    {"--group", &light::LightSettings::customGroup, -1},
};

// The options of `light set` as read from the words: each field and its
// value, and the colour. The syntax is checked here, the ranges the device
// bounds by CheckLightRanges.
struct LightChanges {
    // Kept in command-line order. A repeated option appears twice, and the later one wins when
    // applied.
    std::vector<std::pair<const LightOption*, long>> fields;
    // Set only by --colour or --color; the last one given wins.
    std::optional<light::Rgb> colour;

    void ApplyTo(light::LightSettings& light) const {
        // Parsing bounded every value to 0..255, so the uint8_t cast does not wrap.
        for (const auto& [option, value] : fields) light.*(option->field) = static_cast<uint8_t>(value);
        if (colour) light.colour = *colour;
    }
};

// Reads the words as option/value pairs. An unknown option, a missing value, a bad number, or a
// value above the fixed or byte limit stops at once, with the message in error. The device's own
// limits are not known yet here.
bool ParseLightOptions(const std::vector<std::string>& args, LightChanges& changes, std::string& error) {
    if (args.empty()) {
        error = "light set: nothing to set";
        return false;
    }
    // Steps two words at a time, so a value that looks like an option is still taken as a value.
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            error = "light set: " + args[i] + " needs a value";
            return false;
        }
        const std::string& value = args[i + 1];
        if (args[i] == "--colour" || args[i] == "--color") {
            // A colour must be exactly six hex digits, e.g. "FF8000". Five or seven digits are
            // refused before parsing.
            const auto rgb = value.size() == 6 ? ParseNumber(value, 16) : std::nullopt;
            if (!rgb) {
                error = "light set: \"" + value + "\" is not a colour RRGGBB";
                return false;
            }
            // Red comes from bits 16..23, green from 8..15 and blue from 0..7; each cast keeps the
            // low byte. "FF8000" gives 0xFF, 0x80, 0x00.
            changes.colour = light::Rgb{static_cast<uint8_t>(*rgb >> 16), static_cast<uint8_t>(*rgb >> 8),
                                        static_cast<uint8_t>(*rgb)};
            continue;
        }
        const LightOption* option = nullptr;
        // There is no break: the names are distinct, so at most one entry matches.
        for (const LightOption& field : kLightFields) {
            if (args[i] == field.name) option = &field;
        }
        if (option == nullptr) {
            error = "light set: unknown option \"" + args[i] + "\"";
            return false;
        }
        // -1 means the device sets the limit, so until the device is known the value is held to a
        // byte. E.g. --brightness 300 is refused here, while --brightness 9 waits for
        // CheckLightRanges.
        const long most = option->most >= 0 ? option->most : 255;
        const auto number = ParseNumber(value);
        if (!number || *number < 0 || *number > most) {
            error = "light set: " + args[i] + " takes 0.." + std::to_string(most);
            return false;
        }
        changes.fields.emplace_back(option, *number);
    }
    return true;
}

// The device's effect indices as runs: "0..5, 7, 9..30".
std::string EffectRanges(const LightCapabilities& lights) {
    std::vector<int> indices;
    for (const EffectCapability& effect : lights.effects) indices.push_back(effect.index);
    // Sorted first, so consecutive indices form a run whatever order the device lists them in.
    std::sort(indices.begin(), indices.end());
    std::string text;
    for (size_t i = 0; i < indices.size();) {
        size_t last = i;
        while (last + 1 < indices.size() && indices[last + 1] == indices[last] + 1) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(indices[i]);
        if (last > i) text += ".." + std::to_string(indices[last]);
        i = last + 1;
    }
    return text;
}

// The values the device bounds: an effect it has, brightness and speed up
// to its maxima, a custom colour group it stores.
bool CheckLightRanges(const LightChanges& changes, const LightCapabilities& lights, std::string& error) {
    for (const auto& [option, value] : changes.fields) {
        const std::string name = option->name;
        long most = option->most;
        // An effect is checked by membership, not by range, because the device's indices can have
        // gaps. The message lists the valid ones as runs.
        if (name == "--effect") {
            if (lights.Effect(static_cast<int>(value)) != nullptr) continue;
            error = "light set: --effect takes one of the device's effects: " + EffectRanges(lights);
            return false;
        }
        if (name == "--brightness") most = lights.maxBrightness;
        if (name == "--speed") most = lights.maxSpeed;
        // Groups are numbered from 0, so three groups allow 0..2. A device with none refuses
        // --group outright.
        if (name == "--group") {
            if (lights.customGroups <= 0) {
                error = "light set: --group: the device keeps no custom colour groups";
                return false;
            }
            most = lights.customGroups - 1;
        }
        // Options with fixed limits keep their own maximum here and pass again, having been
        // checked during parsing.
        if (value > most) {
            error = "light set: " + name + " takes 0.." + std::to_string(most);
            return false;
        }
    }
    return true;
}

// light show | set OPTIONS
int ShowOrSetLight(CommandContext& context, const std::vector<std::string>& args) {
    if (args[0] == "show" && args.size() != 1)
        return UsageError(context, "light show: takes no arguments", kLightVerbs);
    LightChanges changes;
    std::string error;
    // Options are checked before anything connects or changes.
    if (args[0] == "set" && !ParseLightOptions({args.begin() + 1, args.end()}, changes, error)) {
        return UsageError(context, error, kLightVerbs);
    }
    // Prepare picks the device without connecting. The device's ranges can then be checked and a
    // bad value refused before anything is sent.
    DeviceSession session(context, NeededPart::kLighting);
    if (!Prepare(context, session)) return kExitFailed;
    // For show, changes is empty, so this check always passes.
    if (!CheckLightRanges(changes, session.Device().Capabilities().lights, error)) {
        return UsageError(context, error, kLightVerbs);
    }
    if (!Connect(context, session)) return kExitFailed;
    // The session was asked for a lighting part, so it is used here without a null check.
    ILightingPart& lighting = *session.Device().Lighting();
    light::LightSettings light;
    light::LightNameLists names;
    ChangeResult changed;
    // The record is read fresh on the owner thread, and the changes are laid over it so that
    // fields not named keep their values. It is read again after ChangeLight, so the output shows
    // what the part now holds.
    session.OnOwner([&] {
        light = lighting.Light();
        if (args[0] == "set") {
            changes.ApplyTo(light);
            changed = lighting.ChangeLight(light);
            light = lighting.Light();
        }
        names = lighting.EffectNames();
    });
    Json::Value out = LightJson(light, names);
    // show also lists the effects. A name whose visible flag is false is skipped; a name beyond
    // the visible list is shown.
    if (args[0] == "show") {
        Json::Value effects(Json::arrayValue);
        for (size_t i = 0; i < names.names.size(); ++i) {
            if (i < names.visible.size() && !names.visible[i]) continue;
            if (context.Options().json) {
                Json::Value entry(Json::objectValue);
                entry["index"] = static_cast<int>(i);
                entry["name"] = names.names[i];
                effects.append(entry);
            } else {
                // In text mode the entries are "index name" strings printed after the record. In
                // JSON they join the record as objects.
                effects.append(std::to_string(i) + " " + names.names[i]);
            }
        }
        if (context.Options().json) out["effects"] = effects;
        Print(context, out);
        if (!context.Options().json) {
            context.Out() << "effects:";
            for (const Json::Value& entry : effects) context.Out() << "\n  " << entry.asString();
            context.Out() << "\n";
        }
        return kExitDone;
    }
    Print(context, out);
    // Saving is checked before writing, so a failed save is the one reported when both fail.
    if (!changed.saved) return Failed(context, "the profile could not be saved");
    if (!changed.written) {
        return Failed(context, "the light settings were saved but not written to the " + session.DeviceName());
    }
    return kExitDone;
}

// Drops the verb word, so RunLightPreview sees only its options; the two wrappers below do the
// same.
int RunPreviewVerb(CommandContext& context, const std::vector<std::string>& args) {
    return RunLightPreview(context, {args.begin() + 1, args.end()});
}

int RunStreamVerb(CommandContext& context, const std::vector<std::string>& args) {
    return RunLightStream(context, {args.begin() + 1, args.end()});
}

int RunSameModeVerb(CommandContext& context, const std::vector<std::string>& args) {
    return RunLightSameMode(context, {args.begin() + 1, args.end()});
}

// A position as a whole number; its range is the device's (CheckPosition).
bool ParsePosition(const std::string& text, int& position) {
    const auto number = ParseNumber(text);
    // Capped at 0xFFFF before the int cast; the device's key count narrows it later.
    if (!number || *number < 0 || *number > 0xFFFF) return false;
    position = static_cast<int>(*number);
    return true;
}

}  // namespace

// The whole string must be a number in base. Trailing text, an empty string or a value too large
// for long gives nullopt, e.g. "12" gives 12 and "12x" gives nothing. from_chars accepts a leading
// minus for long, so callers check for negatives.
std::optional<long> ParseNumber(const std::string& text, int base) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Prints the reason on the error stream with the program prefix and returns the failure exit code,
// so callers can return it directly.
int Failed(CommandContext& context, const std::string& what) {
    context.Err() << "ivractl: " << what << "\n";
    return kExitFailed;
}

// Picks the device; prints the reason and returns false on failure.
bool Prepare(CommandContext& context, DeviceSession& session) {
    std::string error;
    if (session.Prepare(error)) return true;
    context.Err() << "ivractl: " << error << "\n";
    return false;
}

// Connects; prints the reason and returns false on failure.
bool Connect(CommandContext& context, DeviceSession& session) {
    std::string error;
    if (session.Connect(error)) return true;
    context.Err() << "ivractl: " << error << "\n";
    return false;
}

// Prints a flat object as "key: value" lines, or as one JSON line.
void Print(CommandContext& context, const Json::Value& object) {
    if (context.Options().json) {
        WriteJsonLine(context.Out(), object);
        return;
    }
    // An empty indentation makes the writer put numbers, booleans, null and nested values
    // compactly on one line. Strings are printed bare, without quotes.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // getMemberNames returns the names sorted, so the text lines come out in alphabetical order,
    // not insertion order.
    for (const std::string& name : object.getMemberNames()) {
        const Json::Value& value = object[name];
        context.Out() << name << ": " << (value.isString() ? value.asString() : Json::writeString(builder, value))
                      << "\n";
    }
}

int RunDeviceSync(CommandContext& context) {
    return Sync(context);
}
int RunDeviceReadBack(CommandContext& context) {
    return ReadBack(context);
}
const VerbTable& LightVerbs() {
    return kLightVerbs;
}

// Dispatches on the verb word through kLightVerbs.
int RunLightCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kLightVerbs, args);
}

namespace {

// The capabilities of the --kind's devices, from a driver of that kind that
// is never connected; nothing without --kind or for a kind without a driver.
std::optional<DeviceCapabilities> KindCapabilities(CommandContext& context) {
    const KindTraits* traits = FindKindByName(context.Options().kind);
    // The backend is asked for only when the kind exists and can make a driver.
    IHidBackend* backend = traits != nullptr && traits->makeDriver != nullptr ? context.Backend() : nullptr;
    if (backend == nullptr) return std::nullopt;
    // The probe driver is built only to read its capabilities and goes out of scope when this
    // returns.
    const DevicePtr probe = traits->makeDriver(DriverContext(*backend));
    if (probe == nullptr) return std::nullopt;
    return probe->Capabilities();
}

// "macro:NAME", the prefix in any case.
bool IsMacroName(const std::string& text) {
    constexpr std::string_view kPrefix = "macro:";
    if (text.size() < kPrefix.size()) return false;
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        // Compares the lowercased text with the lowercase prefix, so "MACRO:x" passes. The part
        // after the colon is not checked here.
        if (std::tolower(static_cast<unsigned char>(text[i])) != kPrefix[i]) return false;
    }
    return true;
}

// The macro names of the device's macro list (none without macros).
std::vector<std::string> MacroNamesOf(KestrelUSBDevice& device) {
    IMacrosPart* macros = device.Macros();
    if (macros == nullptr) return {};
    // A list that fails to load gives no names, the same as a device without macros.
    if (MacroList list(macros->MacroFolder()); list.Load()) return list.Names();
    return {};
}

}  // namespace

// key show | set POSITION ASSIGNMENT | default POSITION. The words are checked in stages: syntax
// before a device is picked, positions and key names once its capabilities are known, and macro
// names once it is connected. The change is then made on the owner thread, and either all keys or
// the one touched position is listed.
int RunDeviceKeyVerb(CommandContext& context, const std::vector<std::string>& args, const VerbTable& keyVerbs) {
    const std::string& verb = args[0];
    int position = -1;
    // A position given by name (a device that names its keys), resolved
    // once the device is picked.
    std::string positionName;
    std::optional<Assignment> assignment;
    // E.g. keyCount 10 gives "POSITION 0..9". A device with named keys also lists the names.
    const auto badPosition = [&](const DeviceCapabilities& capabilities) {
        std::string range = "POSITION 0.." + std::to_string(capabilities.keyCount - 1);
        if (!capabilities.namedKeys.empty()) range += " or a button name (" + NamedKeysText(capabilities) + ")";
        return UsageError(context,
                          verb == "set" ? "key set: needs a " + range + " and three bytes in hex"
                                        : "key default: needs a " + range,
                          keyVerbs);
    };
    // Before a device is picked: the --kind's positions, or the keyboard's.
    const auto kindPosition = [&] {
        const std::optional<DeviceCapabilities> kind = KindCapabilities(context);
        if (kind && kind->keyCount > 0) return badPosition(*kind);
        // Without --kind, or for a kind without keys, the keyboard's fixed range is shown.
        return UsageError(context,
                          verb == "set" ? "key set: needs a POSITION 0..125 and three bytes in hex"
                                        : "key default: needs a POSITION 0..125",
                          keyVerbs);
    };
    // A number is taken as the position. Otherwise a word starting with a letter is kept as a name
    // to resolve later, and anything else is refused. E.g. "12" sets position, "left" sets
    // positionName.
    const auto readPosition = [&](const std::string& text) {
        if (ParsePosition(text, position)) return true;
        const bool name = !text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) != 0;
        if (name) positionName = text;
        return name;
    };
    if (verb == "show") {
        if (args.size() != 1) return UsageError(context, "key show: takes no arguments", keyVerbs);
    } else if (verb == "set") {
        if (args.size() != 3 || !readPosition(args[1])) {
            return kindPosition();
        }
        // Three bytes in hex, or a name as `key name` prints it; a macro's
        // name is looked up once the kind's macro list is known.
        assignment = ParseThreeByteHex(args[2]);
        // Hex bytes and macro:NAME words skip the name check; a macro name is looked up after
        // connecting.
        if (!assignment && !IsMacroName(args[2])) {
            // Named the keyboard's way or the mouse's: which one the device
            // takes is known once it is picked.
            const bool named = AssignmentFromName(args[2], {}, KeyDeviceFamily::kKeyboard).has_value() ||
                               AssignmentFromName(args[2], {}, KeyDeviceFamily::kMouse).has_value();
            if (!named) {
                return UsageError(context, "key set: \"" + args[2] + "\" is neither three bytes in hex nor a key name",
                                  keyVerbs);
            }
        }
    } else if (args.size() != 2 || !readPosition(args[1])) {
        return kindPosition();
    }
    DeviceSession session(context, NeededPart::kKeys);
    if (!Prepare(context, session)) return kExitFailed;
    KestrelUSBDevice& device = session.Device();
    const DeviceCapabilities& capabilities = device.Capabilities();
    const KeyDeviceFamily family = FamilyOf(capabilities);
    // A name is resolved against the picked device's own button names; a number stays as given.
    if (!positionName.empty()) position = NamedKeyPosition(capabilities, positionName);
    // Refuses a name the device does not have, and a number at or past keyCount, e.g. 126 on a
    // 126-key device.
    if ((!positionName.empty() && position < 0) || position >= capabilities.keyCount) return badPosition(capabilities);
    // Now that the family is known, the name is read the device's way. A name valid only in the
    // other family fails here.
    if (verb == "set" && !assignment && !IsMacroName(args[2])) {
        assignment = AssignmentFromName(args[2], {}, family);
        if (!assignment) {
            return UsageError(context, "key set: \"" + args[2] + "\" is not a key name of the " + session.DeviceName(),
                              keyVerbs);
        }
    }
    if (!Connect(context, session)) return kExitFailed;
    IKeysPart& keysPart = *device.Keys();
    // The macro names name macro keys, and a macro key is set by its name.
    const std::vector<std::string> macros = MacroNamesOf(device);
    if (verb == "set" && !assignment) {
        assignment = AssignmentFromName(args[2], macros, family);
        if (!assignment) {
            // substr(6) drops the "macro:" prefix. Only macro names are still unresolved at this
            // point.
            context.Err() << "ivractl: key set: the " << session.DeviceName() << " has no macro \"" << args[2].substr(6)
                          << "\"\n";
            return kExitFailed;
        }
    }
    // A macro assignment, given in hex or by name, is checked against the device's current macro
    // count before anything is sent.
    if (verb == "set" && IsMacroAssignment(*assignment)) {
        std::size_t macroCount = 0;
        if (IMacrosPart* macroPart = device.Macros()) {
            MacroList list(macroPart->MacroFolder());
            // A list that cannot be loaded counts as no macros.
            macroCount = list.Load() ? list.Count() : 0;
        }
        if (const std::string problem = AssignmentProblem(*assignment, macroCount); !problem.empty()) {
            return UsageError(context, "key set: " + problem, keyVerbs);
        }
    }
    ChangeResult changed;
    std::vector<KeyRecord> keys;
    KeyTableView table;
    // The change and both reads run in one owner-thread call, so the listing shows the state right
    // after the change.
    session.OnOwner([&] {
        if (verb == "set") changed = keysPart.SetKeyAssignment(position, *assignment);
        if (verb == "default") changed = keysPart.RestoreKeyDefault(position);
        keys = keysPart.KeyList();
        table = keysPart.KeyTable();
    });
    Json::Value list(Json::arrayValue);
    for (size_t p = 0; p < keys.size(); ++p) {
        // show keeps position at -1 and lists every key; set and default list only the key they
        // touched.
        if (position >= 0 && static_cast<int>(p) != position) continue;
        Json::Value entry(Json::objectValue);
        entry["position"] = static_cast<int>(p);
        if (p < capabilities.namedKeys.size()) entry["button"] = capabilities.namedKeys[p].name;
        // The physical key from the key table, or null when the table has no key at that position.
        entry["key"] = p < table.positions.size() && table.positions[p].key >= 0 ? Json::Value(table.positions[p].key)
                                                                                 : Json::Value();
        entry["assignment"] = HexAssignment(keys[p].current);
        entry["default"] = HexAssignment(keys[p].defaults);
        entry["name"] = EnglishName(keys[p].current.Bytes(), macros, family);
        list.append(entry);
    }
    if (context.Options().json) {
        WriteJsonLine(context.Out(), list);
    } else {
        for (const Json::Value& entry : list) {
            // 64 bytes hold the position, the key and both assignment texts.
            char line[64];
            std::snprintf(line, sizeof line, "%3d key %3s  %s (default %s)  ", entry["position"].asInt(),
                          entry["key"].isNull() ? "-" : std::to_string(entry["key"].asInt()).c_str(),
                          entry["assignment"].asCString(), entry["default"].asCString());
            if (entry.isMember("button")) {
                char button[16];
                // The button name and its colon are left-aligned in ten columns; the 16-byte
                // buffer cuts longer names short.
                std::snprintf(button, sizeof button, "%-10s", (entry["button"].asString() + ":").c_str());
                context.Out() << button;
            }
            context.Out() << line << entry["name"].asString() << "\n";
        }
    }
    // These checks run after printing, so the listing appears even when the change failed.
    // Acceptance is checked first, then saving, then writing.
    if (!changed.accepted) return Failed(context, "the " + session.DeviceName() + " has no key " + args[1]);
    if (!changed.saved) return Failed(context, "the profile could not be saved");
    if (!changed.written) {
        return Failed(context, "the key list was saved but not written to the " + session.DeviceName());
    }
    return kExitDone;
}

// macro write: applies only the macro part of the stored profile to the device and turns the
// part's result into a message.
int RunMacroWrite(CommandContext& context) {
    DeviceSession session(context, NeededPart::kMacros);
    if (!Connect(context, session)) return kExitFailed;
    ApplyResult applied;
    session.OnOwner([&] { applied = DeviceService::ApplyProfile(session.Device(), ProfileApply::kMacros); });
    const PartResult* macros = applied.Find(DevicePart::kMacros);
    const std::string& device = session.DeviceName();
    // A result with no entry for the macro part counts as success.
    if (macros == nullptr || macros->Ok()) {
        context.Out() << "macros written\n";
        return kExitDone;
    }
    switch (macros->outcome) {
        case PartOutcome::kAway:
            return Failed(context, "the " + device + " was unplugged (it is no longer connected); nothing was written");
        case PartOutcome::kRefused:
            // A refusal with an excess gives the number of events beyond the device's room. Any
            // other refusal falls through to the general message.
            if (macros->excess > 0) {
                return Failed(context, "the macros do not fit into the " + device + ": " +
                                           std::to_string(macros->excess) + " events too many; nothing was written");
            }
            break;
        default: break;
    }
    return Failed(context, "the macros were not written to the " + device +
                               (macros->reason.empty() ? std::string() : ": " + macros->reason));
}

namespace {

// What each setting is, for the help; its range is the device's.
struct SettingText {
    std::string_view name;
    std::string_view text;
    std::string_view afterRange = {};  // what the numbers mean
};

// A known setting name gets a readable text, and afterRange is appended after its range. A setting
// not listed here is described by its bare name.
constexpr SettingText kSettingTexts[] = {
    {"repeat", "repeat rate"},
    {"delay", "repeat delay", " = 250..1000 ms"},
    {"winlock", "Windows-key lock"},
    {"wflag", "W switch"},
    {"key6", "6-key switch"},
    {"rate", "report rate choice"},
    {"pointer-speed", "pointer speed"},
    {"precision", "pointer precision"},
    {"double-click", "double-click time, ms"},
    {"scroll-page", "wheel scrolls a page at a time"},
    {"scroll-lines", "lines per wheel notch"},
};

// The settings noun's help with the options and ranges of one device's
// settings, so that a kind is never shown another kind's ranges.
class SettingsHelp {
public:
    // Builds one option per device setting, e.g. delay with min 0 and max 3 gives "--delay N" and
    // "repeat delay 0..3 = 250..1000 ms". rate also lists the device's rates in Hz.
    explicit SettingsHelp(const DeviceCapabilities& capabilities) {
        for (const SettingCapability& setting : capabilities.settings) {
            std::string text = std::string(setting.name);
            std::string_view afterRange;
            for (const SettingText& known : kSettingTexts) {
                if (known.name != setting.name) continue;
                text = known.text;
                afterRange = known.afterRange;
            }
            text += " " + std::to_string(setting.min) + ".." + std::to_string(setting.max) + std::string(afterRange);
            if (setting.name == "rate" && !capabilities.reportRates.empty()) {
                text += " =";
                for (size_t i = 0; i < capabilities.reportRates.size(); ++i) {
                    text += (i == 0 ? " " : ", ") + std::to_string(capabilities.reportRates[i]);
                }
                text += " Hz";
            }
            // Settings the device does not keep are marked, so the user knows the value only
            // reaches the profile.
            if (!setting.writesDevice) text += " (profile only)";
            names_.push_back("--" + setting.name + " N");
            texts_.push_back(std::move(text));
        }
        // The options are built only after names_ and texts_ are complete, since each option is
        // made from an element of those vectors.
        for (size_t i = 0; i < names_.size(); ++i) options_.push_back(VerbOption{names_[i], texts_[i]});
        // Starts from the fixed show and set entries and replaces only their descriptions and
        // set's options.
        verbs_[0] = kSettingsVerbList[0];
        verbs_[0].description = "the device's settings (from its profile)";
        verbs_[1] = kSettingsVerbList[1];
        verbs_[1].description = "change them and save the profile; the values the\n"
                                "device keeps are also written to it:";
        verbs_[1].options = options_;
        // Copies the fixed table so its other fields, such as the unknown-verb error, carry over;
        // then the head and verbs are replaced.
        table_ = kSettingsVerbs;
        table_.head = "Usage: ivractl [--simulate KINDS] [--kind NAME] settings VERB [options]\n\n";
        table_.verbs = verbs_;
    }
    // Copying is disabled because the table is built from this object's own vectors and array; a
    // copy would still refer to the original's.
    SettingsHelp(const SettingsHelp&) = delete;
    SettingsHelp& operator=(const SettingsHelp&) = delete;

    const VerbTable& Table() const { return table_; }

private:
    std::vector<std::string> names_;
    std::vector<std::string> texts_;
    std::vector<VerbOption> options_;
    Verb verbs_[2];
    VerbTable table_;
};

// A usage error of the settings verbs with the help of `device`'s settings
// (once it is picked), or of the --kind's, or the keyboard's.
int SettingsUsageError(CommandContext& context, const std::string& message,
                       const DeviceCapabilities* device = nullptr) {
    std::optional<DeviceCapabilities> kind;
    // KindCapabilities is consulted only when no device is given. The local optional keeps its
    // result alive while the help uses it.
    if (device == nullptr) kind = KindCapabilities(context);
    if (kind) device = &*kind;
    if (device == nullptr) return UsageError(context, message, kSettingsVerbs);
    const SettingsHelp help(*device);
    return UsageError(context, message, help.Table());
}

}  // namespace

int RunSettingsCommand(CommandContext& context, const std::vector<std::string>& args) {
    // With --kind the help and the usage errors show that kind's settings.
    if (const std::optional<DeviceCapabilities> capabilities = KindCapabilities(context)) {
        // The help is built per call on the stack and used only within this dispatch.
        const SettingsHelp help(*capabilities);
        return RunVerb(context, help.Table(), args);
    }
    // Without --kind, or for a kind with no driver, the fixed keyboard table is used.
    return RunVerb(context, kSettingsVerbs, args);
}

namespace {

// The `settings set` words as setting names and values, each checked
// against the range the device gives the setting; the reason when one is
// not a setting of the device or out of its range.
bool ParseSettings(const std::vector<std::string>& args, const DeviceCapabilities& capabilities,
                   std::vector<std::pair<std::string, int>>& changes, std::string& error) {
    // Starts at 1 to skip the verb word and reads option/value pairs.
    for (size_t i = 1; i < args.size(); i += 2) {
        const std::string& option = args[i];
        // The name after "--" must be one the device lists; a word without the dashes counts as
        // unknown.
        const SettingCapability* setting = option.starts_with("--") ? capabilities.Setting(option.substr(2)) : nullptr;
        if (setting == nullptr) {
            error = "settings set: unknown option \"" + option + "\"";
            return false;
        }
        // A missing last value gives nullopt and so the range message.
        const auto number = i + 1 < args.size() ? ParseNumber(args[i + 1]) : std::nullopt;
        if (!number || *number < setting->min || *number > setting->max) {
            error = "settings set: " + option + " takes " + std::to_string(setting->min) + ".." +
                    std::to_string(setting->max);
            return false;
        }
        // Stores the device's own setting name. A repeated option yields two changes, applied in
        // order.
        changes.emplace_back(setting->name, static_cast<int>(*number));
    }
    return true;
}

// settings show | set OPTIONS
int ShowOrSetSettings(CommandContext& context, const std::vector<std::string>& args) {
    const bool set = args[0] == "set";
    if (set && args.size() == 1) return SettingsUsageError(context, "settings set: nothing to set");
    if (!set && (args[0] != "show" || args.size() != 1)) {
        return SettingsUsageError(context, "settings: unknown verb or arguments");
    }
    DeviceSession session(context, NeededPart::kSettings);
    if (!Prepare(context, session)) return kExitFailed;
    KestrelUSBDevice& device = session.Device();
    std::vector<std::pair<std::string, int>> changes;
    std::string error;
    // Values are checked against the picked device's ranges before connecting, and the error's
    // help shows that device's settings.
    if (set && !ParseSettings(args, device.Capabilities(), changes, error)) {
        return SettingsUsageError(context, error, &device.Capabilities());
    }
    if (!Connect(context, session)) return kExitFailed;
    bool saved = true;
    bool written = true;
    Json::Value shown;
    // Each change is applied in order. One refused or unsaved change makes saved false, and one
    // unwritten change makes written false; the remaining changes are still applied.
    session.OnOwner([&] {
        for (const auto& [name, value] : changes) {
            const ChangeResult changed = device.Settings()->Change(name, value);
            saved = saved && changed.accepted && changed.saved;
            written = written && changed.written;
        }
        // Read after the changes, so show and set both print the values the part now holds.
        shown = SettingsJson(device, "Repeat delay ");
    });
    // Printed before the failure checks, so the current values appear even when saving or writing
    // failed.
    Print(context, shown);
    if (!saved) return Failed(context, "the profile could not be saved");
    if (!written) return Failed(context, "the settings were saved but not written to the " + session.DeviceName());
    return kExitDone;
}

}  // namespace

}  // namespace ivra::cli
