// The verbs that work on a connected keyboard: device sync and readback,
// light show/set, key show/set/default, macro write, settings show/set.
// Each connects the way the program does (KeyboardSession) and then runs
// the keyboard object's own operations on the owner thread.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <json/writer.h>

#include "CommandContext.h"
#include "KeyboardCommands.h"
#include "KeyboardSession.h"
#include "transport/DeviceTransport.h"
#include "models/keys/Assignment.h"
#include "models/keys/AssignmentFromName.h"
#include "models/keys/ValueChecks.h"
#include "models/keys/AssignmentName.h"
#include "models/profile/MacroList.h"
#include "models/keys/EnglishKeyNames.h"
#include "models/lighting/LightRecordLayout.h"
#include "VerbTable.h"

namespace ivra::cli {

namespace {

// The verb tables below name these handlers before their definitions.
int ShowOrSetLight(CommandContext& context, const std::vector<std::string>& args);
int RunPreviewVerb(CommandContext& context, const std::vector<std::string>& args);
int RunStreamVerb(CommandContext& context, const std::vector<std::string>& args);
int ShowOrSetSettings(CommandContext& context, const std::vector<std::string>& args);

// Help text only. The values are checked in ParseLightOptions, whose kFields limits match these
// ranges.
constexpr VerbOption kLightSetOptions[] = {
    {"--effect N", "effect index (see \"light show\" for the list)"},
    {"--brightness N", "0..4"},
    {"--speed N", "0..4 (4 fastest)"},
    {"--direction N", "1 = first direction, 0 = second"},
    {"--multicolour N", "1 = colours from the hue wheel, 0 = the fixed colour"},
    {"--colour RRGGBB", "the fixed colour"},
    {"--preset N", "colour preset 0..3"},
    {"--group N", "custom colour group 0..127"},
};

constexpr VerbOption kAudioOptions[] = {
    {"--mode N", "music light mode 0..6"},
    {"--background RRGGBB", "the background colour"},
    {"--foreground RRGGBB", "the foreground colour"},
    {"--multicolour 0|1", "1 = the seven colours instead of the foreground"},
};

constexpr Verb kLightVerbList[] = {
    {"show", "", "the keyboard's light record (from its profile)", ShowOrSetLight},
    {"set", "OPTIONS", "change it, save the profile and write the keyboard:", ShowOrSetLight, kLightSetOptions},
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
};

// Used for usage errors in ShowOrSetLight and returned by LightVerbs().
constexpr VerbTable kLightVerbs{
    .noun = "light",
    .head = "Usage: ivractl [--simulate keyboard] light VERB [options]\n\n",
    .descriptionColumn = 22,
    .verbs = kLightVerbList,
};

// Help text only. The limits that are enforced live in kOptions inside ShowOrSetSettings.
constexpr VerbOption kSettingsSetOptions[] = {
    {"--repeat N", "repeat rate (profile only)"},
    {"--delay N", "repeat delay 0..3 = 250..1000 ms (profile only)"},
    {"--winlock 0|1", "Windows-key lock"},
    {"--wflag 0|1", "W switch"},
    {"--key6 0|1", "6-key switch"},
    {"--rate N", "report rate choice 0..3"},
};

constexpr Verb kSettingsVerbList[] = {
    {"show", "", "the keyboard's system settings (from its profile)", ShowOrSetSettings},
    {"set", "OPTIONS",
     "change them and save the profile; the switches and the\n"
     "report rate are also written to the keyboard:",
     ShowOrSetSettings, kSettingsSetOptions},
};

constexpr VerbTable kSettingsVerbs{
    .noun = "settings",
    .head = "Usage: ivractl [--simulate keyboard] settings VERB [options]\n\n",
    .descriptionColumn = 22,
    .verbs = kSettingsVerbList,
    .unknownVerbError = "unknown verb or arguments",
};

// Two uppercase digits per byte with no separator, so {0x0A, 0xFF} becomes "0AFF". The 4-byte
// buffer holds two digits and the terminator.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char byte[4];
    for (uint8_t value : bytes) {
        std::snprintf(byte, sizeof byte, "%02X", value);
        text += byte;
    }
    return text;
}

// Eight characters plus the terminator fit the 12-byte buffer; type 0x10, byte1 0x01, byte2 0x00
// gives "10 01 00".
std::string HexAssignment(const AssignmentSlot& slot) {
    char text[12];
    std::snprintf(text, sizeof text, "%02X %02X %02X", slot.type, slot.byte1, slot.byte2);
    return text;
}

// The assignment's English name; a macro key is named by its macro.
std::string EnglishName(Assignment assignment, const std::vector<std::string>& macroNames) {
    // Always uses keyboard naming, since these verbs work on a connected keyboard.
    return EnglishAssignmentText(AssignmentName(assignment, macroNames, KeyDeviceFamily::kKeyboard));
}

// effectName is left empty when the effect index lies beyond the name list. The colour is joined
// from three bytes into RRGGBB, and multicolour is reported as a bool.
Json::Value LightJson(const LightInfo& light, const light::LightNameLists& names) {
    namespace info = light::info;
    Json::Value out(Json::objectValue);
    const unsigned effect = light[info::kSelectItem];
    out["effect"] = effect;
    out["effectName"] = effect < names.names.size() ? names.names[effect] : std::string();
    out["deviceCode"] = light::DeviceEffectCode(names, effect);
    out["brightness"] = light[info::kLight];
    out["speed"] = light[info::kSpeed];
    out["direction"] = light[info::kFx];
    out["multicolour"] = light[info::kMultiColor] != 0;
    char colour[8];
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", light[info::kRed], light[info::kGreen], light[info::kBlue]);
    out["colour"] = colour;
    out["preset"] = light[info::kZZCCLedMode];
    out["group"] = light[info::kCustomGroup];
    return out;
}

Json::Value StagesJson(const KeyboardSystemStages& stages, const std::string& delayLabel) {
    Json::Value out(Json::objectValue);
    out["repeat"] = stages.repeat;
    out["delay"] = stages.repeatDelay;
    out["delayLabel"] = delayLabel;
    out["winlock"] = stages.winFlag;
    out["wflag"] = stages.wFlag;
    out["key6"] = stages.key6Flag;
    out["rate"] = stages.pollingRate;
    return out;
}

// The keyboard is read on the owner thread into one JSON object, and the text output is rendered
// from that same object, so both formats show the same data. The exit status fails when the key
// table was not read, even though everything is still printed.
int Sync(CommandContext& context) {
    KeyboardSession session(context);
    if (!Connect(context, session)) return kExitFailed;
    KestrelKeyboardDevice& keyboard = session.Keyboard();
    Json::Value out(Json::objectValue);
    session.OnOwner([&] {
        const KeyPositionMaps maps = keyboard.Maps();
        out["keyCount"] = keyboard.KeyCount();
        // The info block's byte 6 counts 128-byte units; a value of 4 would report 512 bytes.
        out["macroMemoryBytes"] = 128 * keyboard.InfoBlock()[6];
        out["keyTableValid"] = keyboard.KeyTableValid();
        out["keyTable"] = Hex(keyboard.DeviceKeyTable());
        out["ledMap"] = Hex(keyboard.LedMap());
        Json::Value positions(Json::arrayValue);
        Json::Value unmapped(Json::arrayValue);
        for (size_t p = 0; p < kKeyboardPositions; ++p) {
            // Positions with no device key go only into "unmapped". A mapped position with no LED
            // gets a null "led", which is printed as "-".
            if (maps.deviceKey[p] == kNoDeviceKey) {
                unmapped.append(static_cast<int>(p));
                continue;
            }
            Json::Value entry(Json::objectValue);
            entry["position"] = static_cast<int>(p);
            entry["key"] = maps.deviceKey[p];
            entry["led"] = maps.led[p] == kNoDeviceKey ? Json::Value() : Json::Value(maps.led[p]);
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
std::string ReadBackFailure(const SettingsReadBackResult& back) {
    using Outcome = SettingsReadBackResult::Outcome;
    // The result code is added in parentheses only when it is not a success, so a failure with no
    // code gives no empty "()".
    const std::string why = back.code != result::kSuccess ? std::string(" (") + DescribeResult(back.code) + ")" : "";
    switch (back.outcome) {
        case Outcome::kStored: return {};
        case Outcome::kClosed: return "the keyboard was closed before its settings could be read";
        case Outcome::kSlotUnreadable:
            return "the keyboard's active settings slot could not be read" + why + "; nothing was changed";
        case Outcome::kRecordUnreadable:
            return "the keyboard's settings record could not be read" + why + "; nothing was changed";
        case Outcome::kNotSaved: return "the settings were read but the profile could not be saved";
    }
    // Reached only if the outcome holds a value outside the listed enumerators.
    return "the settings read-back failed";
}

int ReadBack(CommandContext& context) {
    KeyboardSession session(context);
    if (!Connect(context, session)) return kExitFailed;
    KestrelKeyboardDevice& keyboard = session.Keyboard();
    Json::Value out(Json::objectValue);
    SettingsReadBackResult back;
    session.OnOwner([&] {
        back = keyboard.ReadBackAndStore();
        const SettingsRecord record = keyboard.LastReadBackRecord();
        out["slot"] = record[settings::kSlot];
        out["record"] = Hex(std::vector<uint8_t>(record.begin(), record.end()));
        out["light"] = LightJson(keyboard.CurrentLight(), keyboard.LightNames());
        const KeyboardSystemStages stages = keyboard.SystemStages();
        out["settings"] = StagesJson(stages, RepeatDelayLabel("", stages.repeatDelay));
    });
    // A record that was never read is not printed as if it had been.
    const bool read = back.outcome == SettingsReadBackResult::Outcome::kStored ||
                      back.outcome == SettingsReadBackResult::Outcome::kNotSaved;
    // For any outcome other than stored or not-saved, no record was read, so the command fails
    // before printing anything.
    if (!read) return Failed(context, ReadBackFailure(back));
    if (context.Options().json) {
        WriteJsonLine(context.Out(), out);
    } else {
        context.Out() << "active slot " << out["slot"].asInt() << ": " << out["record"].asString() << "\n";
        Print(context, out["light"]);
        Print(context, out["settings"]);
    }
    // A kNotSaved read is still printed above, and only then does Ok() decide whether the exit is
    // a failure.
    if (!back.Ok()) return Failed(context, ReadBackFailure(back));
    return kExitDone;
}

// Reads option and value pairs into the given light and changes only the fields that are named, so
// the rest keep their current values. A later repeat of an option wins. For example, "--speed 3
// --colour FF8000" sets kSpeed to 3 and red, green and blue to 0xFF, 0x80 and 0x00. Each limit is
// an inclusive range 0..max.
bool ParseLightOptions(const std::vector<std::string>& args, LightInfo& light, std::string& error) {
    namespace info = light::info;
    static const std::map<std::string, std::pair<size_t, long>> kFields = {
        {"--effect", {info::kSelectItem, 255}},
        {"--brightness", {info::kLight, 4}},
        {"--speed", {info::kSpeed, 4}},
        {"--direction", {info::kFx, 1}},
        {"--multicolour", {info::kMultiColor, 1}},
        {"--preset", {info::kZZCCLedMode, 3}},
        {"--group", {info::kCustomGroup, 127}},
    };
    if (args.empty()) {
        error = "light set: nothing to set";
        return false;
    }
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            error = "light set: " + args[i] + " needs a value";
            return false;
        }
        const std::string& value = args[i + 1];
        if (args[i] == "--colour" || args[i] == "--color") {
            // The colour must be exactly six characters and is parsed in base 16; "--color" is
            // accepted as another spelling.
            const auto rgb = value.size() == 6 ? ParseNumber(value, 16) : std::nullopt;
            if (!rgb) {
                error = "light set: \"" + value + "\" is not a colour RRGGBB";
                return false;
            }
            light[info::kRed] = static_cast<uint8_t>(*rgb >> 16);
            light[info::kGreen] = static_cast<uint8_t>(*rgb >> 8);
            light[info::kBlue] = static_cast<uint8_t>(*rgb);
            continue;
        }
        const auto field = kFields.find(args[i]);
        if (field == kFields.end()) {
            error = "light set: unknown option \"" + args[i] + "\"";
            return false;
        }
        const auto number = ParseNumber(value);
        if (!number || *number < 0 || *number > field->second.second) {
            error = "light set: " + args[i] + " takes 0.." + std::to_string(field->second.second);
            return false;
        }
        light[field->second.first] = static_cast<uint8_t>(*number);
    }
    return true;
}

// light show | set OPTIONS
int ShowOrSetLight(CommandContext& context, const std::vector<std::string>& args) {
    // The first test also stops "show" with extra arguments before any connection is made.
    if (args[0] == "show" && args.size() != 1)
        return UsageError(context, "light show: takes no arguments", kLightVerbs);
    KeyboardSession session(context);
    LightInfo light{};
    std::string error;
    if (args[0] == "set") {
        // Options are checked before anything connects or changes.
        LightInfo probe{};
        if (!ParseLightOptions({args.begin() + 1, args.end()}, probe, error)) {
            return UsageError(context, error, kLightVerbs);
        }
    }
    if (!Connect(context, session)) return kExitFailed;
    KestrelKeyboardDevice& keyboard = session.Keyboard();
    bool written = true;
    session.OnOwner([&] {
        // The current light is read, changed and written, then read again, so the output shows
        // what the keyboard object kept.
        light = keyboard.CurrentLight();
        if (args[0] == "set") {
            ParseLightOptions({args.begin() + 1, args.end()}, light, error);
            written = keyboard.ChangeLight(light);
            light = keyboard.CurrentLight();
        }
    });
    Json::Value out = LightJson(light, keyboard.LightNames());
    if (args[0] == "show") {
        Json::Value effects(Json::arrayValue);
        const light::LightNameLists& names = keyboard.LightNames();
        for (size_t i = 0; i < names.names.size(); ++i) {
            // An effect is hidden only when its visible flag exists and is false; names beyond the
            // flag list are shown.
            if (i < names.visible.size() && !names.visible[i]) continue;
            if (context.Options().json) {
                Json::Value entry(Json::objectValue);
                entry["index"] = static_cast<int>(i);
                entry["name"] = names.names[i];
                effects.append(entry);
            } else {
                effects.append(std::to_string(i) + " " + names.names[i]);
            }
        }
        // Only JSON carries the effect list inside the object. Text prints it as its own block
        // after the "key: value" lines.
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
    // A save failure is reported ahead of a write failure; either one fails the command after the
    // light is printed.
    if (!keyboard.LastSaveSucceeded()) return Failed(context, "the profile could not be saved");
    if (!written) return Failed(context, "the light settings were saved but not written to the keyboard");
    return kExitDone;
}

int RunPreviewVerb(CommandContext& context, const std::vector<std::string>& args) {
    return RunLightPreview(context, {args.begin() + 1, args.end()});
}

int RunStreamVerb(CommandContext& context, const std::vector<std::string>& args) {
    return RunLightStream(context, {args.begin() + 1, args.end()});
}

// Accepts 0 through kKeyboardPositions - 1 and leaves position unchanged on failure.
bool ParsePosition(const std::string& text, int& position) {
    const auto number = ParseNumber(text);
    if (!number || *number < 0 || *number >= static_cast<long>(kKeyboardPositions)) return false;
    position = static_cast<int>(*number);
    return true;
}

}  // namespace

// The whole text must be consumed, so "12a" or " 12" give nullopt. No range is checked here.
std::optional<long> ParseNumber(const std::string& text, int base) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int Failed(CommandContext& context, const std::string& what) {
    context.Err() << "ivractl: " << what << "\n";
    return kExitFailed;
}

// Connects; prints the reason and returns false on failure.
bool Connect(CommandContext& context, KeyboardSession& session) {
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
    Json::StreamWriterBuilder builder;
    // An empty indentation puts nested values on one line. Strings are printed without JSON quotes
    // and all other values as compact JSON.
    builder["indentation"] = "";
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

int RunLightCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kLightVerbs, args);
}

namespace {

// "macro:NAME", the prefix in any case.
bool IsMacroName(const std::string& text) {
    constexpr std::string_view kPrefix = "macro:";
    if (text.size() < kPrefix.size()) return false;
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != kPrefix[i]) return false;
    }
    return true;
}

}  // namespace

// All arguments are checked before connecting. For "set", the text is tried as six-digit or
// grouped hex, then as a key name. If it is neither but looks like "macro:NAME", it is kept for
// the lookup after connecting, because the macro list lives in the keyboard's data folder. "show"
// lists every position; set and default list only the position they changed.
int RunKeyboardKeyVerb(CommandContext& context, const std::vector<std::string>& args, const VerbTable& keyVerbs) {
    const std::string& verb = args[0];
    int position = -1;
    std::optional<Assignment> assignment;
    if (verb == "show") {
        if (args.size() != 1) return UsageError(context, "key show: takes no arguments", keyVerbs);
    } else if (verb == "set") {
        if (args.size() != 3 || !ParsePosition(args[1], position)) {
            return UsageError(context, "key set: needs a POSITION 0..125 and three bytes in hex", keyVerbs);
        }
        // Three bytes in hex, or a name as `key name` prints it; a macro's
        // name is looked up once the kind's macro list is known.
        assignment = ParseThreeByteHex(args[2]);
        // The first name lookup has no macro list, so only non-macro names can match here.
        if (!assignment) assignment = AssignmentFromName(args[2], {}, KeyDeviceFamily::kKeyboard);
        if (!assignment && !IsMacroName(args[2])) {
            return UsageError(context, "key set: \"" + args[2] + "\" is neither three bytes in hex nor a key name",
                              keyVerbs);
        }
    } else if (args.size() != 2 || !ParsePosition(args[1], position)) {
        return UsageError(context, "key default: needs a POSITION 0..125", keyVerbs);
    }
    KeyboardSession session(context);
    if (!Connect(context, session)) return kExitFailed;
    KestrelKeyboardDevice& keyboard = session.Keyboard();
    // The macro names name macro keys, and a macro key is set by its name.
    std::vector<std::string> macros;
    // If the list cannot be loaded, macros stays empty and macro keys go unnamed in the output.
    if (MacroList list(keyboard.Binding().UserDataFolder()); list.Load()) macros = list.Names();
    if (verb == "set" && !assignment) {
        assignment = AssignmentFromName(args[2], macros, KeyDeviceFamily::kKeyboard);
        if (!assignment) {
            // substr(6) drops the six-character "macro:" prefix so only the name is shown.
            context.Err() << "ivractl: key set: the keyboard has no macro \"" << args[2].substr(6) << "\"\n";
            return kExitFailed;
        }
    }
    // A macro assignment is checked against the number of macros the list holds; a list that fails
    // to load counts as 0 macros.
    if (verb == "set" && IsMacroAssignment(*assignment)) {
        MacroList list(keyboard.Binding().UserDataFolder());
        const std::size_t macroCount = list.Load() ? list.Count() : 0;
        if (const std::string problem = AssignmentProblem(*assignment, macroCount); !problem.empty()) {
            return UsageError(context, "key set: " + problem, keyVerbs);
        }
    }
    bool done = true;
    std::vector<KeyRecord> keys;
    KeyPositionMaps maps;
    session.OnOwner([&] {
        // Only set and default change anything; every verb then reads back the key list and the
        // maps for printing.
        if (verb == "set") done = keyboard.SetKeyAssignment(position, *assignment);
        if (verb == "default") done = keyboard.RestoreKeyDefault(position);
        keys = keyboard.KeyList();
        maps = keyboard.Maps();
    });
    Json::Value list(Json::arrayValue);
    for (size_t p = 0; p < keys.size(); ++p) {
        // For "show", position stays -1, so every position is listed.
        if (position >= 0 && static_cast<int>(p) != position) continue;
        Json::Value entry(Json::objectValue);
        entry["position"] = static_cast<int>(p);
        // The key is null when the position is beyond the maps or has no device key.
        entry["key"] = p < maps.deviceKey.size() && maps.deviceKey[p] != kNoDeviceKey ? Json::Value(maps.deviceKey[p])
                                                                                      : Json::Value();
        entry["assignment"] = HexAssignment(keys[p].current);
        entry["default"] = HexAssignment(keys[p].defaults);
        entry["name"] = EnglishName(keys[p].current.Bytes(), macros);
        list.append(entry);
    }
    if (context.Options().json) {
        WriteJsonLine(context.Out(), list);
    } else {
        for (const Json::Value& entry : list) {
            char line[64];
            std::snprintf(line, sizeof line, "%3d key %3s  %s (default %s)  ", entry["position"].asInt(),
                          entry["key"].isNull() ? "-" : std::to_string(entry["key"].asInt()).c_str(),
                          entry["assignment"].asCString(), entry["default"].asCString());
            context.Out() << line << entry["name"].asString() << "\n";
        }
    }
    // The save result matters only for the verbs that change something.
    if (verb != "show" && !keyboard.LastSaveSucceeded()) return Failed(context, "the profile could not be saved");
    if (!done) return Failed(context, "the key list was saved but not written to the keyboard");
    return kExitDone;
}

int RunMacroWrite(CommandContext& context) {
    KeyboardSession session(context);
    if (!Connect(context, session)) return kExitFailed;
    int result = 0;
    session.OnOwner([&] { result = session.Keyboard().WriteMacros(); });
    // The specific codes are tested before the general result < 0 test, so their own messages are
    // the ones printed. A positive result counts the events that do not fit, and 0 means the
    // macros were written.
    if (result == kMacroInfoBlockUnreadable) {
        return Failed(context, "the keyboard's information block could not be read, so the size of its macro "
                               "memory is unknown; nothing was written");
    }
    if (result == kMacroKeyboardAway) {
        return Failed(context, "the keyboard was unplugged (it is no longer connected); nothing was written");
    }
    if (result < 0) return Failed(context, "the macros were not written to the keyboard");
    if (result > 0) {
        return Failed(context, "the macros do not fit into the keyboard: " + std::to_string(result) +
                                   " events too many; nothing was written");
    }
    context.Out() << "macros written\n";
    return kExitDone;
}

int RunSettingsCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kSettingsVerbs, args);
}

namespace {

// settings show | set OPTIONS
int ShowOrSetSettings(CommandContext& context, const std::vector<std::string>& args) {
    // Each option maps to a setting and an inclusive limit. 65535 for --repeat keeps the value
    // within the uint16_t it is stored as.
    static const std::map<std::string, std::pair<KeyboardSetting, long>> kOptions = {
        {"--repeat", {KeyboardSetting::kRepeat, 65535}}, {"--delay", {KeyboardSetting::kRepeatDelay, 3}},
        {"--winlock", {KeyboardSetting::kWinLock, 1}},   {"--wflag", {KeyboardSetting::kWFlag, 1}},
        {"--key6", {KeyboardSetting::kKey6Flag, 1}},     {"--rate", {KeyboardSetting::kPollingRate, 3}},
    };
    std::vector<std::pair<KeyboardSetting, uint16_t>> changes;
    if (args[0] == "set") {
        // Options come in pairs starting at args[1]. A missing value yields nullopt and a usage
        // error. "set --delay 2 --rate 1" collects (kRepeatDelay, 2) and (kPollingRate, 1).
        for (size_t i = 1; i < args.size(); i += 2) {
            const auto option = kOptions.find(args[i]);
            if (option == kOptions.end())
                return UsageError(context, "settings set: unknown option \"" + args[i] + "\"", kSettingsVerbs);
            const auto number = i + 1 < args.size() ? ParseNumber(args[i + 1]) : std::nullopt;
            if (!number || *number < 0 || *number > option->second.second) {
                return UsageError(context,
                                  "settings set: " + args[i] + " takes 0.." + std::to_string(option->second.second),
                                  kSettingsVerbs);
            }
            changes.emplace_back(option->second.first, static_cast<uint16_t>(*number));
        }
        if (changes.empty()) return UsageError(context, "settings set: nothing to set", kSettingsVerbs);
    } else if (args[0] != "show" || args.size() != 1) {
        return UsageError(context, "settings: unknown verb or arguments", kSettingsVerbs);
    }
    KeyboardSession session(context);
    if (!Connect(context, session)) return kExitFailed;
    bool written = true;
    KeyboardSystemStages stages;
    session.OnOwner([&] {
        for (const auto& [setting, value] : changes)
            written = session.Keyboard().ChangeSetting(setting, value) && written;
        stages = session.Keyboard().SystemStages();
    });
    Print(context, StagesJson(stages, RepeatDelayLabel("Repeat delay ", stages.repeatDelay)));
    // The save result is checked only when something was changed; a plain show never fails on it.
    if (!changes.empty() && !session.Keyboard().LastSaveSucceeded()) {
        return Failed(context, "the profile could not be saved");
    }
    if (!written) return Failed(context, "the settings were saved but not written to the keyboard");
    return kExitDone;
}

}  // namespace

}  // namespace ivra::cli
