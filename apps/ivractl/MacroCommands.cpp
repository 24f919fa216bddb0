// ivractl macro list | add | rename I NAME | delete I | show I |
//               import FILE | export I FILE | record I --seconds N
//
// Works on the macros of one device kind (--kind, default keyboard) in the
// per-user data folder (--data-dir replaces the data root), through the same
// macro list the program uses. I is a macro index as "macro list" shows it:
// the position a macro key assignment refers to, counted from 0.
#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <json/value.h>

#include "CommandContext.h"
#include "EvdevInputSource.h"
#include "StopSignals.h"
#include "base/Clock.h"
#include "PartCommands.h"
#include "models/keys/MacroEvent.h"
#include "models/profile/MacroList.h"
#include "models/keys/MacroRecorder.h"
#include "models/keys/ValueChecks.h"
#include "models/profile/DataLocations.h"
#include "base/TextHelpers.h"
#include "VerbTable.h"

namespace ivra::cli {
namespace {

// Declared ahead because the verb table below names these handlers before their bodies.
int EditMacros(CommandContext& context, const std::vector<std::string>& args);
int WriteMacros(CommandContext& context, const std::vector<std::string>& args);
int EditMacroEvents(CommandContext& context, const std::vector<std::string>& args);
int RecordMacro(CommandContext& context, const std::vector<std::string>& args);

// Shown in the help under "event set"; SetEventField applies the same options.
constexpr VerbOption kEventSetOptions[] = {
    {"--type T", "1 mouse button, 4/5 pointer move, 9 modifier, 10 key"},
    {"--button B", "the button, distance, modifier mask or key usage"},
    {"--action down|up", "press or release"},
    {"--delay MS", "milliseconds after the event, 0..65535"},
};

constexpr VerbOption kRecordOptions[] = {
    {"--seconds N", "how long to record, 1..86400 (Ctrl+C stops earlier)"},
    {"--fixed MS", "each event waits MS ms, 0..65535 (default: as pressed)"},
    {"--device NODE", "read this input device only (repeatable; default: every\n"
                      "readable keyboard and mouse in /dev/input)"},
};

// Each handler gets the arguments starting with the verb: EditMacros reads args.front() as its
// verb. Both "event" rows lead to EditMacroEvents, which reads the sub-verb from args[1].
constexpr Verb kMacroVerbList[] = {
    {"list", "", "the macros in order, with their index", EditMacros},
    {"add", "", "add an empty macro named macro_N (at most 50 macros)", EditMacros},
    {"rename", "I NAME", "rename macro I", EditMacros},
    {"delete", "I",
     "delete macro I; the keys of every profile that ran it get\n"
     "their default back, keys of later macros move down by one",
     EditMacros},
    {"show", "I", "the events of macro I and their 4-byte device form", EditMacros},
    {"event", "add I TYPE BUTTON down|up DELAY [--at J]",
     "\nedit macro I's events (J: an event's number as show\n"
     "prints it); add appends, or inserts before event J",
     EditMacroEvents},
    {"event", "delete I J | move I J TO | set I J OPTIONS",
     "\ndelete event J, move it to TO, or change its fields:", EditMacroEvents, kEventSetOptions},
    {"record", "I --seconds N [OPTIONS]",
     "\nappend the keys and buttons pressed now to macro I (the\n"
     "input devices are only read, other programs still get them):",
     RecordMacro, kRecordOptions},
    {"import", "FILE", "add a macro from an exported macro file", EditMacros},
    {"export", "I FILE", "write macro I's file to FILE", EditMacros},
    {"write", "",
     "send every macro to the keyboard (refused, sending\n"
     "nothing, when the list or a macro file cannot be read)",
     WriteMacros},
};

constexpr VerbTable kMacroVerbs{
    .noun = "macro",
    .head = "Usage: ivractl [--kind NAME] [--data-dir DIR] [--json] macro VERB [arguments]\n\n",
    .descriptionColumn = 20,
    .verbs = kMacroVerbList,
    .tail = "\n"
            "I is the macro index that macro key assignments use, counted from 0. The kind\n"
            "defaults to keyboard. Every verb but show, event and record prints the resulting\n"
            "list (they print the macro); a refusal prints the reason and exits with 1.\n",
};

// Only plain digits are accepted: no sign, no space, and no empty text. A value too large for
// size_t also fails. No upper bound is checked here; the callers compare the index with the list's
// count.
std::optional<std::size_t> ParseIndex(const std::string& text) {
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return index;
}

// Prints the reason to the error stream and returns the failure status, so callers can write
// `return Refused(...)`.
int Refused(CommandContext& context, const std::string& reason) {
    context.Err() << "ivractl: " << reason << "\n";
    return kExitFailed;
}

// Each notice the list hands over is printed to the error stream with the program prefix.
void PrintNotices(CommandContext& context, MacroList& macros) {
    for (const std::string& notice : macros.TakeNotices()) context.Err() << "ivractl: " << notice << "\n";
}

// JSON output loads every macro's file to count its events. Text output prints only index and name
// and reads no macro file.
void PrintList(CommandContext& context, const std::string& kindName, const MacroList& macros) {
    if (context.Options().json) {
        Json::Value root(Json::objectValue);
        root["kind"] = kindName;
        root["macros"] = Json::Value(Json::arrayValue);
        for (std::size_t i = 0; i < macros.Count(); ++i) {
            Json::Value entry(Json::objectValue);
            entry["index"] = static_cast<Json::UInt64>(i);
            entry["name"] = ToValidUtf8(macros.Entries()[i].name);
            entry["id"] = ToValidUtf8(macros.Entries()[i].id);
            entry["events"] = static_cast<Json::UInt64>(macros.LoadEvents(i).content.events.size());
            root["macros"].append(entry);
        }
        WriteJsonLine(context.Out(), root);
        return;
    }
    for (std::size_t i = 0; i < macros.Count(); ++i) {
        context.Out() << "  " << i << "  " << PrintableText(macros.Entries()[i].name) << "\n";
    }
}

int ShowMacro(CommandContext& context, const MacroList& macros, std::size_t index) {
    // The index comes straight from the user, so it is checked against the count before Entries()
    // is indexed.
    if (index >= macros.Count()) {
        return Refused(context, "there is no macro " + std::to_string(index) + " (the list has " +
                                    std::to_string(macros.Count()) + ")");
    }
    const MacroFileRead read = macros.LoadEvents(index);
    // An unreadable macro file refuses with the read's own error. Any other state is shown with
    // whatever events the read produced.
    if (read.state == JsonFileState::kUnreadable) return Refused(context, read.error);
    const MacroEntry& entry = macros.Entries()[index];
    const std::vector<MacroEvent>& events = read.content.events;
    if (context.Options().json) {
        Json::Value root(Json::objectValue);
        root["index"] = static_cast<Json::UInt64>(index);
        root["name"] = ToValidUtf8(entry.name);
        root["id"] = ToValidUtf8(entry.id);
        root["events"] = Json::Value(Json::arrayValue);
        for (const MacroEvent& event : events) {
            Json::Value element = MacroEventToJson(event);
            element["device"] = FormatDeviceEvent(EventToDeviceEvent(event));
            root["events"].append(element);
        }
        WriteJsonLine(context.Out(), root);
        return kExitDone;
    }
    context.Out() << PrintableText(entry.name) << " (" << PrintableText(entry.id) << "), " << events.size()
                  << (events.size() == 1 ? " event\n" : " events\n");
    if (events.empty()) return kExitDone;
    // A 96-byte line holds the six columns. The action is cut to 12 characters so an odd value
    // cannot widen the row.
    char line[96];
    std::snprintf(line, sizeof line, "%6s %5s %7s %-6s %6s  %s\n", "#", "Type", "Button", "Action", "Delay", "Device");
    context.Out() << line;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const MacroEvent& event = events[i];
        std::snprintf(line, sizeof line, "%6zu %5d %7d %-6s %6u  %s\n", i, event.type, event.button,
                      event.action.substr(0, 12).c_str(), static_cast<unsigned>(event.delay),
                      FormatDeviceEvent(EventToDeviceEvent(event)).c_str());
        context.Out() << line;
    }
    return kExitDone;
}

// macro write
std::optional<long> EventNumber(const std::string& text, long most) {
    // The whole text must be a number in 0..most. A sign parses but is stopped by the range, so
    // "-1" fails. Overflow and trailing characters fail too.
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > most) {
        return std::nullopt;
    }
    return value;
}

// One field of an event from its option; the reason when the value is wrong.
bool SetEventField(MacroEvent& event, const std::string& option, const std::string& value, std::string& error) {
    // The action is the only text field and must be exactly the down or the up value.
    if (option == "--action") {
        if (value != kActionDown && value != kActionUp) {
            error = "--action takes down or up";
            return false;
        }
        event.action = value;
        return true;
    }
    struct NumberField {
        const char* option;
        long most;
    };
    // Each numeric option has an upper bound. Example: "--button 70000" fails with "--button takes
    // 0..65535", and the event is left unchanged.
    static constexpr NumberField kFields[] = {{"--type", 255}, {"--button", 0xFFFF}, {"--delay", kMaxMacroDelay}};
    for (const NumberField& field : kFields) {
        if (option != field.option) continue;
        const std::optional<long> number = EventNumber(value, field.most);
        if (!number) {
            error = option + " takes 0.." + std::to_string(field.most);
            return false;
        }
        if (option == "--type") event.type = static_cast<int>(*number);
        if (option == "--button") event.button = static_cast<int>(*number);
        if (option == "--delay") event.delay = static_cast<uint16_t>(*number);
        return true;
    }
    error = "unknown option " + option;
    return false;
}

// The macros of the kind's folder, their list read, for a change of macro
// `index` (which the change finds again under the folder's lock). Nothing,
// with the refusal's exit status in `refused`, when the list cannot be read
// or has no such macro.
std::optional<MacroList> OpenMacros(CommandContext& context, std::size_t index, int& refused) {
    std::string error;
    bool exists = false;
    // The folder is looked up without being created. When it does not exist the list stays empty,
    // so every index is refused below.
    const std::filesystem::path folder = context.KindDataFolder(false, exists, error);
    if (folder.empty()) {
        refused = Refused(context, error);
        return std::nullopt;
    }
    MacroList macros(folder);
    if (exists) {
        if (MacroListResult loaded = macros.Load(); !loaded) {
            refused = Refused(context, loaded.reason);
            return std::nullopt;
        }
    }
    // The index is checked here so a change never starts on a macro that the list read does not
    // have.
    if (index >= macros.Count()) {
        refused = Refused(context, "there is no macro " + std::to_string(index) + " (the list has " +
                                       std::to_string(macros.Count()) + ")");
        return std::nullopt;
    }
    return macros;
}

// macro event add I TYPE BUTTON down|up DELAY [--at J] | delete I J |
// move I J TO | set I J OPTIONS: the events read, changed and written back
// under the folder's lock (so edits of other processes in between are
// kept), then shown.
int EditMacroEvents(CommandContext& context, const std::vector<std::string>& args) {
    // args[0] is "event" and args[1] the sub-verb; anything else is refused before the data folder
    // is opened.
    const std::string what = args.size() > 1 ? args[1] : std::string();
    const auto usage = [&](const std::string& message) {
        return UsageError(context, "macro event " + what + (what.empty() ? "" : ": ") + message, kMacroVerbs);
    };
    const bool known = what == "add" || what == "delete" || what == "move" || what == "set";
    if (!known) return usage("needs add, delete, move or set");
    if (args.size() < 3) return usage("needs a macro index");
    const std::optional<std::size_t> index = ParseIndex(args[2]);
    if (!index) return usage("\"" + args[2] + "\" is not a macro index");

    // What the change is, checked before anything is read.
    MacroEvent added;
    std::optional<long> at;
    std::optional<long> event;
    std::optional<long> to;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string error;
    if (what == "add") {
        // add takes exactly seven arguments, or nine ending in "--at J". Example: "event add 0 10
        // 4 down 20" has size 7.
        if (args.size() != 7 && !(args.size() == 9 && args[7] == "--at")) {
            return usage("needs I TYPE BUTTON down|up DELAY [--at J]");
        }
        fields = {{"--type", args[3]}, {"--button", args[4]}, {"--action", args[5]}, {"--delay", args[6]}};
        // --at is only bounded by the largest event count here. The real count is checked once the
        // events are read.
        if (args.size() == 9 && !(at = EventNumber(args[8], kMaxMacroEvents)))
            return usage("--at takes an event number");
    } else {
        // delete needs exactly 4 arguments and move exactly 5. set needs 4 plus at least one
        // option and value pair. Example: "event set 0 2 --delay 50" has size 6 and passes; size 5
        // is refused as an odd pair.
        const size_t needed = what == "move" ? 5 : 4;
        if (args.size() < needed || (what != "set" && args.size() != needed) ||
            (what == "set" && (args.size() == 4 || (args.size() - 4) % 2 != 0))) {
            return usage(what == "move" ? "needs I J TO" : what == "set" ? "needs I J and options" : "needs I J");
        }
        event = EventNumber(args[3], kMaxMacroEvents);
        if (!event) return usage("\"" + args[3] + "\" is not an event number");
        if (what == "move" && !(to = EventNumber(args[4], kMaxMacroEvents))) return usage("TO is not an event number");
        for (size_t i = 4; what == "set" && i + 1 < args.size(); i += 2) fields.emplace_back(args[i], args[i + 1]);
    }
    // A set checks the fields it was given (on an event that is fine as it is).
    MacroEvent probe{macro_event_type::kKey, 0, kActionUp, 0};
    // For add the fields build the new event; for set they are tried on the probe. A bad value is
    // thus a usage error before any file is read.
    for (const auto& [option, value] : fields) {
        if (!SetEventField(what == "add" ? added : probe, option, value, error)) return usage(error);
    }
    // The whole event is then judged. For set this is the probe with the given fields, not the
    // stored event.
    if (const std::string problem = MacroEventProblem(what == "add" ? added : probe); !problem.empty()) {
        return usage(problem);
    }

    int refused = 0;
    // Opened only after every argument check, so a usage error never reads the data folder.
    std::optional<MacroList> macros = OpenMacros(context, *index, refused);
    if (!macros) return refused;
    // Runs inside EditEvents on the events as read under the lock. An empty result accepts the
    // change; any text refuses it with that reason. Event numbers are therefore checked against
    // the count at that moment.
    const auto change = [&](std::vector<MacroEvent>& events) -> std::string {
        const auto count = static_cast<long>(events.size());
        // `event` is set only for delete, move and set; add skips this check.
        if (event && *event >= count) {
            return "macro " + std::to_string(*index) + " has no event " + std::to_string(*event) + " (it has " +
                   std::to_string(count) + ")";
        }
        if (what == "add") {
            if (events.size() >= kMaxMacroEvents) return "the macro already has the most events";
            // --at equal to the count appends. With 3 events, --at 3 adds at the end and --at 4 is
            // refused.
            if (at && *at > count) return "--at " + std::to_string(*at) + " is past the last event";
            events.insert(at ? events.begin() + *at : events.end(), added);
        } else if (what == "delete") {
            events.erase(events.begin() + *event);
        } else if (what == "move") {
            // TO counts in the list before the move and must name an existing position. Erasing
            // first and then inserting at TO leaves the event exactly at TO. Example: A B C with
            // "move 0 2" becomes B C, then B C A.
            if (*to >= count) return "TO " + std::to_string(*to) + " is past the last event";
            const MacroEvent moved = events[static_cast<size_t>(*event)];
            events.erase(events.begin() + *event);
            events.insert(events.begin() + *to, moved);
        } else {
            // Errors are not checked again here: each field already passed SetEventField on the
            // probe.
            for (const auto& [option, value] : fields)
                SetEventField(events[static_cast<size_t>(*event)], option, value, error);
        }
        return {};
    };
    if (MacroListResult changed = macros->EditEvents(*index, change); !changed) {
        PrintNotices(context, *macros);
        // For kEventsRefused the reason is the change's own text, printed as is; other failures
        // get the verb as a prefix.
        return Refused(context, changed.status == MacroListStatus::kEventsRefused
                                    ? changed.reason
                                    : "macro event " + what + ": " + changed.reason);
    }
    PrintNotices(context, *macros);
    return ShowMacro(context, *macros, *index);
}

// macro record I --seconds N [--fixed MS] [--device NODE]...: the events of
// the input devices, while the time runs, appended to macro I through the
// same recorder the editor uses (auto-repeat dropped, delays measured or
// fixed), then written once and shown. The recording belongs to the macro
// it started on: it is appended to that macro, found again by its id, with
// whatever events others added meanwhile.
int RecordMacro(CommandContext& context, const std::vector<std::string>& args) {
    const auto usage = [&](const std::string& message) {
        return UsageError(context, "macro record: " + message, kMacroVerbs);
    };
    if (args.size() < 2) return usage("needs a macro index and --seconds N");
    const std::optional<std::size_t> index = ParseIndex(args[1]);
    if (!index) return usage("\"" + args[1] + "\" is not a macro index");
    constexpr long kMostSeconds = 86400;
    std::optional<long> seconds;
    std::optional<long> fixed;
    std::vector<std::string> devices;
    // Options come in option and value pairs starting after the index. A trailing option without a
    // value is refused.
    for (std::size_t i = 2; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (i + 1 >= args.size()) return usage(option + " needs a value");
        const std::string& value = args[i + 1];
        if (option == "--seconds") {
            seconds = EventNumber(value, kMostSeconds);
            // EventNumber allows 0, so the lower bound of one second is checked here.
            if (!seconds || *seconds < 1) return usage("--seconds takes 1.." + std::to_string(kMostSeconds));
        } else if (option == "--fixed") {
            fixed = EventNumber(value, kMaxMacroDelay);
            if (!fixed) return usage("--fixed takes 0.." + std::to_string(kMaxMacroDelay));
        } else if (option == "--device") {
            if (value.empty()) return usage("--device needs a node");
            devices.push_back(value);
        } else {
            return usage("unknown option " + option);
        }
    }
    if (!seconds) return usage("needs --seconds N");

    int refused = 0;
    std::optional<MacroList> macros = OpenMacros(context, *index, refused);
    if (!macros) return refused;
    // The id is kept so the recording is appended to this macro even if other edits move it to
    // another index meanwhile.
    const std::string macroId = macros->Entries()[*index].id;
    const MacroFileRead read = macros->LoadEvents(*index);
    if (read.state == JsonFileState::kUnreadable) return Refused(context, read.error);

    EvdevInputSource source(devices);
    // An unusable input source is refused before signals are blocked or recording starts.
    if (const std::string why = source.Unavailable(); !why.empty()) {
        return Refused(context, "macro record: " + why);
    }
    // Blocked before the reader thread starts, so only Wait takes them.
    StopSignals signals;
    std::mutex mutex;
    // The macro's events as they were, then the recorded ones after them.
    std::vector<MacroEvent> events = read.content.events;
    // `before` marks where the recorded events begin in `events`.
    const std::size_t before = events.size();
    MacroRecorder recorder(DefaultSystemClock());
    recorder.Start(fixed ? RecordDelayMode::kFixed : RecordDelayMode::kRealTime, RecordPlacement::kAppend,
                   static_cast<uint16_t>(fixed.value_or(0)));
    std::size_t full = 0;
    // The callback runs on the source's reader side. The mutex keeps the recorder and `events` to
    // one caller at a time. `full` counts each event the recorder refused because the macro was
    // full.
    const bool started = source.Start([&](const InputEvent& event) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (recorder.Record(event, events, std::nullopt).what == MacroRecorder::Outcome::What::kFull) ++full;
    });
    if (!started) {
        const std::string why = source.Unavailable();
        return Refused(context,
                       "macro record: " + (why.empty() ? std::string("the input devices could not be read") : why));
    }
    context.Err() << "ivractl: recording into macro " << *index << " for " << *seconds
                  << (*seconds == 1 ? " second" : " seconds") << " (Ctrl+C stops)\n";
    // Returns on the first stop signal or after the time runs out. At most 86400 s, or 86,400,000
    // ms.
    signals.Wait(*seconds * 1000);
    source.Stop();  // no event is recorded after this
    recorder.Stop();
    if (full > 0)
        context.Err() << "ivractl: the macro is full (" << kMaxMacroEvents << " events); later events were dropped\n";
    // Only the recorded tail is passed on. AppendEvents adds it to the macro's current events, so
    // events others added since the read stay.
    const std::vector<MacroEvent> recorded(events.begin() + static_cast<std::ptrdiff_t>(before), events.end());
    const MacroListResult saved = macros->AppendEvents(macroId, recorded);
    PrintNotices(context, *macros);
    if (!saved) return Refused(context, "macro record: " + saved.reason);
    // The macro is shown at the index AppendEvents reports, which can differ from the one given
    // when the list changed.
    return ShowMacro(context, *macros, static_cast<std::size_t>(saved.index));
}

// The list and every macro file must read cleanly before RunMacroWrite runs. A kind without a
// folder skips the check and still goes on to RunMacroWrite.
int WriteMacros(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageError(context, "macro write: takes no arguments", kMacroVerbs);
    // Every file is read and checked before the keyboard is touched: an
    // unreadable list or macro file sends nothing.
    std::string error;
    bool exists = false;
    const std::filesystem::path folder = context.KindDataFolder(false, exists, error);
    if (folder.empty()) return Refused(context, error);
    if (exists) {
        MacroList macros(folder);
        std::vector<std::vector<MacroEvent>> events;
        // The events read are only used to prove every file is readable; they are not passed on.
        if (MacroListResult read = macros.ReadAllEvents(events); !read) {
            PrintNotices(context, macros);
            return Refused(context, "macro write: " + read.reason + "; nothing was sent");
        }
    }
    return RunMacroWrite(context);
}

// macro list | add | rename I NAME | delete I | show I | import FILE | export I FILE
int EditMacros(CommandContext& context, const std::vector<std::string>& args) {
    const std::string& verb = args.front();
    // list and add take no argument; delete, show and import take one; the rest (rename, export)
    // take two. Example: "macro rename 2 Boss" has size 3.
    std::size_t argumentCount = 0;
    if (verb == "list" || verb == "add") {
        argumentCount = 0;
    } else if (verb == "delete" || verb == "show" || verb == "import") {
        argumentCount = 1;
    } else {  // rename, export
        argumentCount = 2;
    }
    if (args.size() != argumentCount + 1) {
        return UsageError(context,
                          "macro " + verb + ": needs " + std::to_string(argumentCount) +
                              (argumentCount == 1 ? " argument" : " arguments"),
                          kMacroVerbs);
    }
    std::size_t index = 0;
    // Every verb but list, add and import starts with a macro index; rename, delete and export
    // leave its range to the list method.
    if (verb != "list" && verb != "add" && verb != "import") {
        const std::optional<std::size_t> parsed = ParseIndex(args[1]);
        if (!parsed)
            return UsageError(context, "macro " + verb + ": \"" + args[1] + "\" is not a macro index", kMacroVerbs);
        index = *parsed;
    }

    const std::string kindName = context.KindName();
    const bool onlyReads = verb == "list" || verb == "show" || verb == "export";
    std::string error;
    bool exists = false;
    // Verbs that change the list may have the folder created; list, show and export only look for
    // it.
    const std::filesystem::path folder = context.KindDataFolder(!onlyReads, exists, error);
    if (folder.empty()) return Refused(context, error);
    MacroList macros(folder);
    // A kind without a folder has no macros; reading it makes no folder.
    if (exists) {
        if (MacroListResult loaded = macros.Load(); !loaded) return Refused(context, loaded.reason);
    }

    MacroListResult result;
    if (verb == "show") {
        return ShowMacro(context, macros, index);
    } else if (verb == "add") {
        result = macros.Add();
    } else if (verb == "rename") {
        result = macros.Rename(index, args[2]);
    } else if (verb == "delete") {
        result = macros.Delete(index);
    } else if (verb == "import") {
        result = macros.Import(args[1]);
    } else if (verb == "export") {
        result = macros.Export(index, args[2]);
    }
    PrintNotices(context, macros);
    if (!result) return Refused(context, "macro " + verb + ": " + result.reason);
    PrintList(context, kindName, macros);
    return kExitDone;
}

}  // namespace

// RunVerb finds the row for args in kMacroVerbs and runs its handler.
int RunMacroCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kMacroVerbs, args);
}

}  // namespace ivra::cli
