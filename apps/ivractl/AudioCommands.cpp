// audio show | eq | mic | monitor | voice: a headset's sound through the
// device's audio part, as the equaliser, microphone and voice panels change
// it. Values out of range are refused before anything is sent.
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "PartCommands.h"
#include "VerbTable.h"
#include "drivers/parts/AudioPart.h"

namespace ivra::cli {
namespace {

// Declared ahead so kAudioVerbList below can name the handlers before their definitions.
int ShowAudio(CommandContext& context, const std::vector<std::string>& args);
int SetEqualiser(CommandContext& context, const std::vector<std::string>& args);
int SetMic(CommandContext& context, const std::vector<std::string>& args);
int SetMonitor(CommandContext& context, const std::vector<std::string>& args);
int SetVoice(CommandContext& context, const std::vector<std::string>& args);

// Help text shown under the mic and monitor verbs; the parsing itself is in SetLevelAndSwitch,
// which takes the two options in any order.
constexpr VerbOption kLevelOptions[] = {
    {"--level N", "the level 0..100"},
    {"--mute 0/1", "1 mutes, 0 turns it on"},
};

// Both eq rows point at SetEqualiser, which tells the forms apart by argument count and by the
// second word.
constexpr Verb kAudioVerbList[] = {
    {"show", "[--json]", "the sound settings and every sound property:\nits value, or why it is unavailable",
     ShowAudio},
    {"eq", "PRESET | --bands B1,...,B10",
     "\napply equaliser preset 1..12 (13: the selected\ncustom curve), or set the ten band levels\n"
     "(-20..20; the curve becomes custom)",
     SetEqualiser},
    {"eq", "save NAME | delete NAME",
     "\nkeep the current bands as custom curve NAME\n(at most 20, names differ ignoring case), or\ndelete it",
     SetEqualiser},
    {"mic", "[--level N] [--mute 0/1]", "the microphone's level and switch", SetMic, kLevelOptions},
    {"monitor", "[--level N] [--mute 0/1]", "\nthe microphone monitor's level and switch", SetMonitor, kLevelOptions},
    {"voice", "off | 1..4", "turn the voice changer off, or on with voice\n1..4", SetVoice},
};

// Passed to UsageError by Usage and to RunVerb by RunAudioCommand, so help text and dispatch share
// this one table.
constexpr VerbTable kAudioVerbs{
    .noun = "audio",
    .head = "Usage: ivractl [--simulate headset] [--kind HD] audio VERB\n\n",
    .descriptionColumn = 32,
    .verbs = kAudioVerbList,
    .tail = "\nA value out of range is a usage error (exit 2) and nothing is sent; a control\n"
            "the sound system does not serve, or a value it does not take, exits 1.\n",
};

// Prefixes every message with "audio ", so the handlers write only the verb part: "eq: ..."
// reaches the user as "audio eq: ...".
int Usage(CommandContext& context, const std::string& message) {
    return UsageError(context, "audio " + message, kAudioVerbs);
}

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Only available controls carry servedBy, and only when it is non-empty; unavailable ones carry
// reason instead.
Json::Value ControlJson(const AudioControlState& state) {
    Json::Value control(Json::objectValue);
    control["available"] = state.available;
    if (!state.available) control["reason"] = state.reason;
    if (state.available && !state.servedBy.empty()) control["servedBy"] = state.servedBy;
    return control;
}

// Each control's object starts from ControlJson and then gets its values, which are written
// whether or not the control is available.
Json::Value ViewJson(const AudioView& view) {
    Json::Value out(Json::objectValue);
    Json::Value equaliser = ControlJson(view.equaliser);
    equaliser["preset"] = view.preset;
    Json::Value bands(Json::arrayValue);
    for (int level : view.bands) bands.append(level);
    equaliser["bands"] = bands;
    Json::Value names(Json::arrayValue);
    for (const std::string& name : view.customNames) names.append(name);
    equaliser["custom"] = names;
    equaliser["customSelected"] = view.customSelected;
    out["equaliser"] = equaliser;
    Json::Value mic = ControlJson(view.mic);
    mic["on"] = view.micOn;
    mic["level"] = view.micLevel;
    out["mic"] = mic;
    Json::Value monitor = ControlJson(view.monitor);
    monitor["on"] = view.monitorOn;
    monitor["level"] = view.monitorLevel;
    out["monitor"] = monitor;
    Json::Value voice = ControlJson(view.voiceChanger);
    voice["on"] = view.voiceOn;
    voice["voice"] = view.voice;
    voice["present"] = view.voiceChangerPresent;
    out["voice"] = voice;
    return out;
}

// An unavailable control shows only its reason and hides the values. Otherwise the values are
// shown, with the server appended when known: "on, level 50" served by X prints as "on, level 50
// (served by: X)".
std::string ControlText(const AudioControlState& state, const std::string& values) {
    if (!state.available) return "unavailable: " + state.reason;
    return state.servedBy.empty() ? values : values + " (served by: " + state.servedBy + ")";
}

void PrintView(CommandContext& context, const AudioView& view) {
    if (context.Options().json) {
        WriteJsonLine(context.Out(), ViewJson(view));
        return;
    }
    std::ostringstream bands;
    for (size_t i = 0; i < view.bands.size(); ++i) bands << (i ? " " : "") << view.bands[i];
    std::string custom;
    for (size_t k = 0; k < view.customNames.size(); ++k) {
        // The selected custom curve is marked with " *": with names A and B and customSelected 1
        // the line reads "A, B *". A customSelected that matches no index marks none.
        custom += (k ? ", " : "") + view.customNames[k] + (static_cast<int>(k) == view.customSelected ? " *" : "");
    }
    std::ostream& out = context.Out();
    out << "equaliser: "
        << ControlText(view.equaliser, "preset " + std::to_string(view.preset) + ", bands " + bands.str()) << "\n";
    out << "custom curves: " << (custom.empty() ? "none" : custom) << "\n";
    out << "mic: "
        << ControlText(view.mic, std::string(view.micOn ? "on" : "muted") + ", level " + std::to_string(view.micLevel))
        << "\n";
    out << "monitor: "
        << ControlText(view.monitor,
                       std::string(view.monitorOn ? "on" : "muted") + ", level " + std::to_string(view.monitorLevel))
        << "\n";
    out << "voice changer: "
        << ControlText(view.voiceChanger,
                       std::string(view.voiceOn ? "on" : "off") + ", voice " + std::to_string(view.voice))
        << "\n";
}

// Runs `change` on the connected headset's audio part; the exit status
// from how it ended, the view printed when it was done.
int Change(CommandContext& context, const std::function<AudioChange(IAudioPart&)>& change) {
    DeviceSession session(context, NeededPart::kAudio);
    if (!Connect(context, session)) return kExitFailed;
    AudioChange result;
    AudioView view;
    // The change and the read-back run together inside one OnOwner call, so the printed view is
    // the state right after the change, taken from the same audio part.
    session.OnOwner([&] {
        IAudioPart& audio = *session.Device().Audio();
        result = change(audio);
        view = audio.Audio();
    });
    // kRefused is reported as a usage error with the part's reason; any other outcome besides
    // kDone goes to Failed.
    switch (result.outcome) {
        case AudioOutcome::kDone: PrintView(context, view); return kExitDone;
        case AudioOutcome::kRefused: return Usage(context, result.reason);
        default: return Failed(context, result.reason);
    }
}

// Bounds are inclusive: Within("20", -20, 20) gives 20, while "21" or a non-number gives nullopt.
// The range is checked on the long before narrowing, so the cast cannot overflow.
std::optional<int> Within(const std::string& text, int low, int high) {
    const std::optional<long> value = ParseNumber(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return static_cast<int>(*value);
}

int ShowAudio(CommandContext& context, const std::vector<std::string>& args) {
    bool json = context.Options().json;
    // Only --json is accepted after show, possibly repeated; it turns JSON on even when the global
    // option is off.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--json") return Usage(context, "show: unknown argument \"" + args[i] + "\"");
        json = true;
    }
    DeviceSession session(context, NeededPart::kAudio);
    if (!Connect(context, session)) return kExitFailed;
    AudioView view;
    std::vector<AudioPropertyReading> readings;
    // The view and the per-property readings are taken in the same OnOwner call.
    session.OnOwner([&] {
        IAudioPart& audio = *session.Device().Audio();
        view = audio.Audio();
        readings = audio.Properties();
    });
    if (json) {
        Json::Value out = ViewJson(view);
        Json::Value properties(Json::arrayValue);
        for (const AudioPropertyReading& reading : readings) {
            Json::Value property(Json::objectValue);
            property["name"] = reading.name;
            property["endpoint"] = reading.endpoint;
            property["available"] = reading.available;
            if (reading.available) property["servedBy"] = reading.servedBy;
            // A property gets value only if it is available and was read; otherwise it gets
            // reason, which covers both the unavailable and the not-read case.
            if (reading.available && reading.read) {
                property["value"] = reading.value;
            } else {
                property["reason"] = reading.reason;
            }
            properties.append(property);
        }
        out["properties"] = properties;
        WriteJsonLine(context.Out(), out);
        return kExitDone;
    }
    PrintView(context, view);
    for (const AudioPropertyReading& reading : readings) {
        context.Out() << reading.endpoint << "/" << reading.name << ": ";
        if (!reading.available) {
            context.Out() << "unavailable: " << reading.reason << "\n";
        } else if (!reading.read) {
            context.Out() << "not read: " << reading.reason << " (served by: " << reading.servedBy << ")\n";
        } else {
            context.Out() << NumberText(reading.value) << " (served by: " << reading.servedBy << ")\n";
        }
    }
    return kExitDone;
}

// Three forms by shape: two words is a preset; three words with save or delete names a curve;
// three words with --bands sets all ten levels. Anything else falls through to the usage message.
int SetEqualiser(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() == 3 && (args[1] == "save" || args[1] == "delete")) {
        const std::string name = args[2];
        if (name.empty()) return Usage(context, "eq " + args[1] + ": the curve needs a name");
        if (args[1] == "save") return Change(context, [&](IAudioPart& audio) { return audio.SaveCustom(name); });
        // Delete works on the selected curve, so the named one is first selected by its position
        // in customNames. Names compare exactly here, and a failed selection is returned without
        // deleting anything.
        return Change(context, [&](IAudioPart& audio) -> AudioChange {
            const std::vector<std::string> names = audio.Audio().customNames;
            for (size_t k = 0; k < names.size(); ++k) {
                if (names[k] != name) continue;
                if (const AudioChange selected = audio.SelectCustom(static_cast<int>(k)); !selected.Ok()) {
                    return selected;
                }
                return audio.DeleteCustom();
            }
            // A missing name is a refusal, which Change turns into a usage error.
            return {AudioOutcome::kRefused, "eq delete: there is no custom curve named \"" + name + "\""};
        });
    }
    if (args.size() == 3 && args[1] == "--bands") {
        std::vector<int> levels;
        std::stringstream list(args[2]);
        std::string item;
        while (std::getline(list, item, ',')) {
            const std::optional<int> level = Within(item, kMinBandLevel, kMaxBandLevel);
            if (!level) return Usage(context, "eq --bands: each level must be -20..20, not \"" + item + "\"");
            levels.push_back(*level);
        }
        // The count is checked only after every item passed the range check, so nine or eleven
        // good levels give the count message rather than a range one.
        if (levels.size() != static_cast<size_t>(kEqualiserBands)) {
            return Usage(context, "eq --bands: ten levels are needed, separated by commas");
        }
        // Bands are sent one at a time from band 0. The first failure stops the loop and is
        // returned, and the earlier bands stay set.
        return Change(context, [&](IAudioPart& audio) -> AudioChange {
            for (int band = 0; band < kEqualiserBands; ++band) {
                const AudioChange result = audio.SetBand(band, levels[static_cast<size_t>(band)]);
                if (!result.Ok()) return result;
            }
            return {};
        });
    }
    if (args.size() == 2) {
        // 1..12 are presets, and kCustomEqualiser, 13 by the message, selects the custom curve.
        const std::optional<int> preset = Within(args[1], 1, kCustomEqualiser);
        if (!preset) return Usage(context, "eq: the preset must be 1..12, or 13 for the custom curve");
        return Change(context, [&](IAudioPart& audio) { return audio.SelectPreset(*preset); });
    }
    return Usage(context, "eq: give PRESET, --bands B1,...,B10, save NAME or delete NAME");
}

// mic and monitor: --level N and --mute 0/1, either or both.
int SetLevelAndSwitch(CommandContext& context, const std::vector<std::string>& args, bool monitor) {
    const std::string verb = args[0];
    std::optional<int> level;
    std::optional<int> mute;
    // Options come in name-value pairs, so i steps by two. A repeated option keeps its last value:
    // --level 10 --level 20 sets 20.
    for (size_t i = 1; i < args.size(); i += 2) {
        // A trailing option without a value, as in "mic --level", is caught before args[i + 1] is
        // read.
        if (i + 1 >= args.size()) return Usage(context, verb + ": " + args[i] + " needs a value");
        if (args[i] == "--level") {
            level = Within(args[i + 1], 0, 100);
            if (!level) return Usage(context, verb + ": the level must be 0..100");
        } else if (args[i] == "--mute") {
            mute = Within(args[i + 1], 0, 1);
            if (!mute) return Usage(context, verb + ": --mute takes 0 or 1");
        } else {
            return Usage(context, verb + ": unknown option \"" + args[i] + "\"");
        }
    }
    // At least one option is required; both may be given.
    if (!level && !mute) return Usage(context, verb + ": give --level N, --mute 0/1 or both");
    return Change(context, [&](IAudioPart& audio) -> AudioChange {
        // The switch is applied before the level, and --mute 1 passes false to the On setter. A
        // failed switch skips the level change.
        if (mute) {
            const AudioChange result = monitor ? audio.SetMonitorOn(*mute == 0) : audio.SetMicOn(*mute == 0);
            if (!result.Ok()) return result;
        }
        if (level) return monitor ? audio.SetMonitorLevel(*level) : audio.SetMicLevel(*level);
        return {};
    });
}

int SetMic(CommandContext& context, const std::vector<std::string>& args) {
    return SetLevelAndSwitch(context, args, false);
}

int SetMonitor(CommandContext& context, const std::vector<std::string>& args) {
    return SetLevelAndSwitch(context, args, true);
}

int SetVoice(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage(context, "voice: give off or a voice 1..4");
    if (args[1] == "off") return Change(context, [](IAudioPart& audio) { return audio.SetVoiceOn(false); });
    const std::optional<int> voice = Within(args[1], 1, kVoiceChoices);
    if (!voice) return Usage(context, "voice: give off or a voice 1..4");
    // A number turns the changer on first and then selects the voice; if turning on fails, no
    // voice is selected.
    return Change(context, [&](IAudioPart& audio) -> AudioChange {
        const AudioChange on = audio.SetVoiceOn(true);
        if (!on.Ok()) return on;
        return audio.SelectVoice(*voice);
    });
}

}  // namespace

// Entry point for the audio noun; RunVerb picks the handler from kAudioVerbs.
int RunAudioCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kAudioVerbs, args);
}

}  // namespace ivra::cli
