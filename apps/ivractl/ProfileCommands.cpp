// ivractl profile list | select N | add | copy | delete | rename NAME |
//                 import FILE | export FILE | reset | link N PROGRAM |
//                 unlink N [PROGRAM] | follow [--for-ms N] [--scan]
//
// Works on the profiles of one device kind (--kind, default keyboard) in the
// per-user data folder (--data-dir replaces the data root), through the same
// store the program uses. Every verb prints the resulting list. select and
// reset also apply the profile to a device of the kind that is present, as
// the window does; with none present they change the files only.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <thread>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include <json/value.h>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "ProfileListWatch.h"
#include "StopSignals.h"
#include "base/UiLoop.h"
#include "programs/ProgramWatches.h"
#include "services/KindRegistry.h"
#include "services/ProgramProfileSwitcher.h"
#include "services/StoreProfileActivator.h"
#include "PartCommands.h"
#include "models/profile/DataLocations.h"
#include "models/profile/ProfileStore.h"
#include "services/DeviceService.h"
#include "base/TextHelpers.h"
#include "VerbTable.h"

namespace ivra::cli {
namespace {

// Declared ahead because the verb table below names them as handlers.
int EditProfiles(CommandContext& context, const std::vector<std::string>& args);
int FollowPrograms(CommandContext& context, const std::vector<std::string>& args);

// Shown in follow's help; FollowPrograms parses these two by hand.
constexpr VerbOption kFollowOptions[] = {
    {"--for-ms N", "stop after N ms (default: at Ctrl+C or SIGTERM)"},
    {"--scan", "look at the running programs every 2 s even where process events could be had"},
};

// Every verb but follow goes to EditProfiles, which looks at args.front() again to tell them
// apart.
constexpr Verb kProfileVerbList[] = {
    {"list", "", "the profiles in order; \"*\" marks the selected one", EditProfiles},
    {"select", "N", "select profile number N (as numbered by list)", EditProfiles},
    {"add", "", "add a profile with the default settings (at most 50)", EditProfiles},
    {"copy", "", "copy the selected profile as \"NAME copy\"", EditProfiles},
    {"delete", "", "delete the selected profile (never the last one)", EditProfiles},
    {"rename", "NAME", "rename the selected profile", EditProfiles},
    {"import", "FILE", "add a profile from an exported profile file", EditProfiles},
    {"export", "FILE", "write the selected profile to FILE", EditProfiles},
    {"reset", "", "put the selected profile back to the default settings", EditProfiles},
    {"link", "N PROGRAM",
     "select profile N while PROGRAM is in use (its process, executable,\nWindows .exe or window class name, any case)",
     EditProfiles},
    {"unlink", "N [PROGRAM]", "drop profile N's link to PROGRAM (without PROGRAM: every link)", EditProfiles},
    {"follow", "",
     "select the linked profiles while their programs are in use, and\nthe one before again after; prints each switch",
     FollowPrograms, kFollowOptions},
};

constexpr VerbTable kProfileVerbs{
    .noun = "profile",
    .head = "Usage: ivractl [--kind NAME] [--data-dir DIR] profile VERB [argument]\n\n",
    .descriptionColumn = 17,
    .verbs = kProfileVerbList,
    .tail = "\n"
            "The kind defaults to keyboard. Every verb prints the resulting list; a\n"
            "refusal prints the reason and exits with 1. list and export never write,\n"
            "and never make a folder for a kind that has none yet. follow watches\n"
            "every kind with profiles (or --kind's), takes up links made meanwhile,\n"
            "and prints first what it watches: the focused window on X11, else\n"
            "programs starting and ending; it exits with 1 when nothing can be\n"
            "watched.\n",
};

// Prints the list either as one JSON object (kind, then profiles with a 1-based number, name, id,
// selected flag and linked programs) or as text lines such as "* 2  Shooter  [game, editor]".
void PrintList(CommandContext& context, const std::string& kindName, const ProfileStore& store) {
    const ProfileList& list = store.ListRoot();
    // A 0-based index, compared with each position i below.
    const int selected = store.ListSelection();
    if (context.Options().json) {
        Json::Value root(Json::objectValue);
        root["kind"] = kindName;
        root["profiles"] = Json::Value(Json::arrayValue);
        for (size_t i = 0; i < list.Count(); ++i) {
            Json::Value entry(Json::objectValue);
            entry["number"] = static_cast<Json::UInt64>(i + 1);
            // Names, ids and program names come from files, so they are forced to valid UTF-8
            // before going into JSON.
            entry["name"] = ToValidUtf8(list.NameAt(i));
            entry["id"] = ToValidUtf8(list.IdAt(i));
            entry["selected"] = static_cast<int>(i) == selected;
            entry["programs"] = Json::Value(Json::arrayValue);
            for (const std::string& program : list.LinkedProgramsAt(i)) entry["programs"].append(ToValidUtf8(program));
            root["profiles"].append(entry);
        }
        WriteJsonLine(context.Out(), root);
        return;
    }
    for (size_t i = 0; i < list.Count(); ++i) {
        // A hand-edited name never forges lines or escapes on the terminal.
        context.Out() << (static_cast<int>(i) == selected ? "* " : "  ") << (i + 1) << "  "
                      << PrintableText(list.NameAt(i));
        const std::vector<std::string> programs = list.LinkedProgramsAt(i);
        // The first program opens the bracket and later ones are joined with ", "; the line is
        // closed with "]" only when there was at least one program.
        for (size_t p = 0; p < programs.size(); ++p) {
            context.Out() << (p == 0 ? "  [" : ", ") << PrintableText(programs[p]);
        }
        context.Out() << (programs.empty() ? "\n" : "]\n");
    }
}

// Reports a refusal on stderr with the "ivractl: " prefix and gives the failure exit code.
int Refused(CommandContext& context, const std::string& reason) {
    context.Err() << "ivractl: " << reason << "\n";
    return kExitFailed;
}

// Applies the kind's selected profile to its device when one is present
// (a selection or a reset), the way the window applies a chosen profile.
int ApplyToPresentDevice(CommandContext& context, const std::string& kindName, ProfileApply what) {
    // By the time this runs the files are already changed, so every failure message says the
    // change was not applied rather than undone.
    std::set<std::string> present;
    std::string error;
    if (!PresentKinds(context, present, error)) {
        return Refused(context, "the profile was changed but not applied to a device: " + error);
    }
    // No device of this kind is present: changing the files alone counts as success.
    if (present.count(kindName) == 0) return kExitDone;
    DeviceSession session(context, NeededPart::kAny, kindName);
    if (!session.Connect(error)) {
        return Refused(context, "the profile was changed but not applied to the " + kindName + ": " + error);
    }
    ApplyResult applied;
    session.OnOwner([&] { applied = DeviceService::ApplyProfile(session.Device(), what); });
    if (!applied.AllWritten()) {
        return Refused(context,
                       "the profile was changed but not applied to the " + kindName + ":\n" + applied.Describe());
    }
    return kExitDone;
}

void PrintNotices(CommandContext& context, ProfileStore& store) {
    for (const std::string& notice : store.TakeNotices()) context.Err() << "ivractl: " << notice << "\n";
}

// A profile number as list shows it (1 and up); 0 when `text` is none.
int ProfileNumber(const std::string& text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 1) return 0;
    return number;
}

// profile list | select N | add | copy | delete | rename NAME | import FILE | export FILE | reset |
//         link N PROGRAM | unlink N [PROGRAM]
int EditProfiles(CommandContext& context, const std::vector<std::string>& args) {
    // RunVerb passes the verb as the first argument, so args.size() counts it too.
    const std::string& verb = args.front();
    // These four need exactly one argument (args.size() 2); link and unlink are checked on their
    // own just above, and every other verb takes none.
    const bool takesArgument = verb == "select" || verb == "rename" || verb == "import" || verb == "export";
    if (verb == "link" && args.size() != 3) {
        return UsageError(context, "profile link: needs a profile number and a program's name", kProfileVerbs);
    }
    if (verb == "unlink" && (args.size() < 2 || args.size() > 3)) {
        return UsageError(context, "profile unlink: needs a profile number and at most one program's name",
                          kProfileVerbs);
    }
    if (verb != "link" && verb != "unlink" && args.size() != (takesArgument ? 2u : 1u)) {
        return UsageError(context, "profile " + verb + (takesArgument ? ": needs one argument" : ": takes no argument"),
                          kProfileVerbs);
    }
    int number = 0;
    // Only these verbs take a profile number; it is turned into a 0-based index with number - 1
    // when handed to the store.
    if (verb == "select" || verb == "link" || verb == "unlink") {
        number = ProfileNumber(args[1]);
        if (number == 0) {
            return UsageError(context,
                              "profile " + verb + ": \"" + PrintableText(args[1]) + "\" is not a profile number",
                              kProfileVerbs);
        }
    }

    const std::string kindName = context.KindName();
    // list and export ask for the folder without being allowed to make it, as the help text says.
    const bool onlyReads = verb == "list" || verb == "export";
    std::string error;
    bool exists = false;
    const std::filesystem::path folder = context.KindDataFolder(!onlyReads, exists, error);
    // An empty path means the folder could not be worked out; error holds why.
    if (folder.empty()) return Refused(context, error);
    // With no folder no verb is carried out, not even add or select; only export counts this as a
    // failure.
    if (!exists) {
        // Nothing to read: the program makes the first profile when it starts.
        if (verb == "export") return Refused(context, "there are no " + kindName + " profiles yet");
        context.Err() << "ivractl: there are no " << kindName << " profiles yet\n";
        // In JSON mode an empty list is still printed, so a reader always gets the same shape;
        // text mode prints nothing on stdout.
        if (context.Options().json) PrintList(context, kindName, ProfileStore({folder, {}, 0}));
        return kExitDone;
    }
    const std::filesystem::path programFolder = ProgramFolder();
    // Only a warning here, while follow refuses outright for the same thing.
    if (programFolder.empty()) {
        context.Err() << "ivractl: the program folder with DefaultData was not found (set IVRA_HOME)\n";
    }
    // No backend is given: this service is used only for its data roots and the store setup.
    DeviceService devices(context.Catalogue(), nullptr);
    devices.SetDataRoots(UserDataRoot(context.Options().dataDir), programFolder);
    ProfileStore store(devices.ProfileStoreSetupIn(folder, kindName));
    ProfileStoreResult result = store.LoadProfileList();
    // Notices are printed before checking the load, so they appear even when the load is refused.
    PrintNotices(context, store);
    if (!result) return Refused(context, result.reason);

    if (verb == "select") {
        result = store.SelectProfile(number - 1);
    } else if (verb == "add") {
        result = store.AddProfile();
    } else if (verb == "copy") {
        result = store.CopyProfile();
    } else if (verb == "delete") {
        result = store.DeleteProfile();
    } else if (verb == "import") {
        result = store.ImportProfile(args[1]);
    } else if (verb == "export") {
        result = store.ExportProfile(args[1]);
    } else if (verb == "reset") {
        result = store.ResetProfile();
    } else if (verb == "link") {
        result = store.LinkProgram(number - 1, args[2]);
    } else if (verb == "unlink") {
        // An empty program name drops every link of that profile.
        result = store.UnlinkProgram(number - 1, args.size() == 3 ? args[2] : std::string());
    } else if (verb == "rename") {
        // Rename reports through its own result type and a reason string, converted here into the
        // same refusal form as the other verbs.
        std::string reason;
        const RenameResult renamed = store.RenameProfile(args[1], &reason);
        result = renamed == RenameResult::kDone ? ProfileStoreResult::Done()
                                                : ProfileStoreResult::Refused("profile rename: " + reason);
    }
    PrintNotices(context, store);
    if (!result) return Refused(context, result.reason);
    // The list is printed before applying, so after a select or reset it shows the change even
    // when applying to the device then fails with exit 1.
    PrintList(context, kindName, store);
    if (verb == "select") return ApplyToPresentDevice(context, kindName, ProfileApply::kSelect);
    if (verb == "reset") return ApplyToPresentDevice(context, kindName, ProfileApply::kReset);
    return kExitDone;
}

// The kinds follow watches: --kind's, or every kind with a data folder.
std::vector<std::string> FollowedKinds(CommandContext& context) {
    std::vector<std::string> kinds;
    if (!context.Options().kind.empty()) {
        kinds.push_back(context.KindName());
        return kinds;
    }
    const std::filesystem::path root = UserDataRoot(context.Options().dataDir);
    for (const KindTraits& kind : AllKinds()) {
        std::error_code error;
        const std::string name(kind.name);
        if (IsKnownKindName(name) && std::filesystem::is_directory(root / name, error)) kinds.push_back(name);
    }
    return kinds;
}

// "profile 2 "Shooter"" for the switch's profile, as list numbers it.
std::string ProfileWords(StoreProfileActivator& activator, const ProgramSwitch& change) {
    std::string error;
    const ProfileStore* store = activator.StoreOf(change.kindName, error);
    if (store != nullptr) {
        const ProfileList& list = store->ListRoot();
        for (size_t i = 0; i < list.Count(); ++i) {
            if (list.IdAt(i) == change.profileId) {
                return "profile " + std::to_string(i + 1) + " \"" + PrintableText(list.NameAt(i)) + "\"";
            }
        }
    }
    return "profile " + PrintableText(change.profileId);
}

// profile follow [--for-ms N] [--scan]
int FollowPrograms(CommandContext& context, const std::vector<std::string>& args) {
    // -1 means no time limit, so the wait below lasts until a stop signal.
    long long forMs = -1;
    bool scan = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--scan") {
            scan = true;
        } else if (args[i] == "--for-ms" && i + 1 < args.size()) {
            const std::string& text = args[++i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), forMs);
            if (error != std::errc() || end != text.data() + text.size() || forMs < 0) {
                return UsageError(context, "profile follow: --for-ms needs a number of milliseconds", kProfileVerbs);
            }
        } else {
            return UsageError(context, "profile follow: unknown argument \"" + PrintableText(args[i]) + "\"",
                              kProfileVerbs);
        }
    }
    // Before any thread starts: the signals are taken only by the wait below.
    StopSignals signals;

    ProgramWatchEnvironment environment = ProgramWatchEnvironmentFromProcess();
    // With --scan, process events are not used, so the watch looks at the running programs on a
    // timer instead.
    environment.forbidProcessEvents = scan;
    std::unique_ptr<IProgramWatch> watch = MakeProgramWatch(environment);
    // A watch in mode kNone can see nothing, and its description says why.
    if (watch->Mode() == ProgramWatchMode::kNone) return Refused(context, watch->Description());

    const std::filesystem::path programFolder = ProgramFolder();
    if (programFolder.empty()) {
        return Refused(context, "the program folder with DefaultData was not found (set IVRA_HOME)");
    }
    UiLoop loop;
    // Unlike EditProfiles, this service has the real backend, so devices can be found and
    // switched.
    DeviceService devices(context.Catalogue(), context.Backend());
    devices.SetDataRoots(UserDataRoot(context.Options().dataDir), programFolder);
    const std::vector<std::string> kinds = FollowedKinds(context);
    StoreProfileActivator activator(devices);
    // Without devices the profiles are still selected in the files.
    if (devices.BuildDevices(loop, loop, &activator)) {
        devices.SetLightControlFlags(false);
        for (const DeviceDiscovery::Page& page : devices.Pages()) {
            const std::string& kind = page.device->Description().kindName;
            // Only devices of a followed kind load their current profile, and one failed load
            // stops the whole command.
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
            std::vector<std::string> notices;
            const ProfileResult loaded = devices.LoadCurrentProfile(*page.device, notices);
            for (const std::string& notice : notices) context.Err() << "ivractl: " << notice << "\n";
            if (!loaded.Ready()) return Refused(context, loaded.reason);
        }
    }
    ProgramProfileSwitcher switcher(activator, loop, loop);
    // Each followed kind's list goes into the switcher up front; a kind whose store cannot be read
    // stops the command before any thread starts.
    for (const std::string& kind : kinds) {
        std::string error;
        const ProfileStore* store = activator.StoreOf(kind, error);
        if (store == nullptr) return Refused(context, "the " + kind + " profiles cannot be read: " + error);
        switcher.SetProfileList(kind, store->ListRoot());
    }
    // The names linked at start; an empty set is only warned about below, because links made later
    // are picked up through the list watch.
    const std::vector<std::string> names = switcher.LinkedNames();
    // A list changed meanwhile is read again on the owner thread; the watch
    // then looks for the names linked now.
    ProfileListWatch lists([&](const std::string& kind) {
        // kind is copied into the posted task because the reference passed to this callback may
        // not live until the loop runs it.
        loop.Post([&, kind] {
            std::string error;
            const ProfileStore* store = activator.StoreOf(kind, error);
            if (store == nullptr) return;
            switcher.SetProfileList(kind, store->ListRoot());
            watch->SetLinkedNames(switcher.LinkedNames());
        });
    });
    for (const std::string& kind : kinds) {
        std::string error;
        const std::filesystem::path folder = UserDataRoot(context.Options().dataDir) / kind;
        // A folder that cannot be watched is only warned about: following goes on, but only with
        // the links that were there at start.
        if (!lists.Add(kind, folder, error))
            context.Err() << "ivractl: links made from now on are not seen: " << error << "\n";
    }
    // Each switch prints one line, for example "keyboard: profile 2 "Shooter" for game", or "...
    // again (game left)" when going back; a failed switch goes to stderr with the switcher's last
    // error.
    switcher.SetSwitchObserver([&](const ProgramSwitch& change) {
        const std::string words = ProfileWords(activator, change);
        if (!change.applied) {
            context.Err() << "ivractl: " << change.kindName << ": " << words
                          << " could not be selected: " << switcher.LastError() << "\n";
            return;
        }
        context.Out() << change.kindName << ": " << words
                      << (change.back ? " again (" + PrintableText(change.leftProgram) + " left)"
                                      : " for " + PrintableText(change.programName))
                      << "\n";
        // Flushed at each switch so a pipe reading the output sees every line when it happens.
        context.Out().flush();
    });

    // The watch's description comes first, as the help promises.
    context.Out() << watch->Description() << "\n";
    if (names.empty()) context.Err() << "ivractl: no profile is linked to a program (profile link N PROGRAM)\n";
    context.Out().flush();

    // The loop runs on its own thread until request_stop; everything started after this posts work
    // to it.
    std::jthread loopThread([&loop](std::stop_token stop) { loop.Run(stop); });
    // Discovery, the linked names and the list watch are all set up before the program watch
    // starts reporting to the switcher.
    devices.StartDiscovery();
    watch->SetLinkedNames(names);
    lists.Start();
    int status = kExitDone;
    // A watch that fails to start is refused, but the teardown below still runs.
    if (!watch->Start(switcher)) {
        status = Refused(context, watch->Description());
    } else {
        signals.Wait(forMs);
    }
    // The event sources stop first so nothing new is posted; only then does the loop thread end,
    // and the observer is cleared after the join.
    lists.Stop();
    watch->Stop();
    devices.StopDiscovery();
    // The loop runs the switcher's tasks and timers and discovery's
    // callbacks: it ends before they go.
    loopThread.request_stop();
    loopThread.join();
    devices.SetObserver(nullptr);
    return status;
}

}  // namespace

// Entry point for the profile noun: RunVerb picks the verb from kProfileVerbs.
int RunProfileCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kProfileVerbs, args);
}

}  // namespace ivra::cli
