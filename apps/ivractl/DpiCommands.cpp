// dpi show | set STAGE (--dpi N | --level N) [--enable 0|1] | select STAGE:
// a device's DPI stages through its DPI part. Stage numbers and the syntax
// are checked before anything connects; the levels and DPI values the
// device allows are known from its information block, read when it
// connects, and are checked before anything changes.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "PartCommands.h"
#include "VerbTable.h"
#include "drivers/parts/DpiPart.h"

namespace ivra::cli {
namespace {

// Declared ahead because the verb table below refers to the handlers before they are defined.
int ShowDpi(CommandContext& context, const std::vector<std::string>& args);
int SetDpi(CommandContext& context, const std::vector<std::string>& args);
int SelectDpi(CommandContext& context, const std::vector<std::string>& args);

// Option help for `dpi set`, attached to that verb's entry.
constexpr VerbOption kDpiSetOptions[] = {
    {"--dpi N", "the stage's DPI value in the device's range, stored as\nits level: N / the device's step"},
    {"--level N", "the stage's level (0..the device's highest level)"},
    {"--enable 0|1", "turn the stage off or on (the last enabled stage stays on)"},
};

// Each entry gives a verb's name, its arguments, its help line and its handler; RunVerb chooses
// one by args[0].
constexpr Verb kDpiVerbList[] = {
    {"show", "", "the DPI stages, the current stage and the device's range", ShowDpi},
    {"set", "STAGE OPTIONS", "change stage STAGE, save the profile and write the device:", SetDpi, kDpiSetOptions},
    {"select", "STAGE", "make STAGE the current stage", SelectDpi},
};

// descriptionColumn sets where help descriptions start in the usage text.
constexpr VerbTable kDpiVerbs{
    .noun = "dpi",
    .head = "Usage: ivractl [--simulate mouse] [--kind NAME] dpi VERB [arguments]\n\n",
    .descriptionColumn = 22,
    .verbs = kDpiVerbList,
};

// What `dpi set` asks for; each part optional, at least one given.
struct DpiChange {
    // Filled by ParseStage only after Prepare, because the stage count comes from the device's
    // capabilities.
    int stage = 0;
    std::optional<int> level;
    std::optional<int> dpi;
    std::optional<bool> enable;
};

// Used for both --json and text output, so the two show the same derived values.
Json::Value DpiJson(const DpiView& view) {
    Json::Value out(Json::objectValue);
    out["current"] = view.current;
    out["step"] = view.range.step;
    out["maxLevel"] = view.range.maxLevel;
    out["minDpi"] = view.range.minDpi;
    out["maxDpi"] = view.range.MaxDpi();
    Json::Value stages(Json::arrayValue);
    for (size_t s = 0; s < view.stages.size(); ++s) {
        const DpiStage& stage = view.stages[s];
        Json::Value entry(Json::objectValue);
        entry["stage"] = static_cast<int>(s);
        entry["enabled"] = stage.enabled != 0;
        entry["separateXY"] = stage.separateXY != 0;
        entry["levelX"] = stage.levelX;
        entry["levelY"] = stage.levelY;
        // The DPI is levelX times the step, so level 16 with step 50 gives 800; levelY does not
        // enter it.
        entry["dpi"] = stage.levelX * view.range.step;
        char colour[8];
        // Six upper-case hex digits, red first: 255, 0, 128 gives "FF0080". The buffer has room
        // for the terminator.
        std::snprintf(colour, sizeof colour, "%02X%02X%02X", stage.colour.red, stage.colour.green, stage.colour.blue);
        entry["colour"] = colour;
        stages.append(entry);
    }
    out["stages"] = stages;
    return out;
}

void PrintDpi(CommandContext& context, const DpiView& view) {
    const Json::Value out = DpiJson(view);
    if (context.Options().json) {
        WriteJsonLine(context.Out(), out);
        return;
    }
    std::ostream& o = context.Out();
    o << "current stage: " << view.current << "\n";
    if (view.range.Known()) {
        o << "range: " << view.range.minDpi << ".." << view.range.MaxDpi() << " DPI, step " << view.range.step
          << ", levels 0.." << view.range.maxLevel << "\n";
    } else {
        o << "range: not known (the device's information block was not read)\n";
    }
    // The text lines are read back from the JSON so they reuse its computed DPI and colour text.
    for (const Json::Value& stage : out["stages"]) {
        char line[96];
        std::snprintf(line, sizeof line, "stage %d: %-3s level %5d  %6d DPI  colour %s\n", stage["stage"].asInt(),
                      stage["enabled"].asBool() ? "on" : "off", stage["levelX"].asInt(), stage["dpi"].asInt(),
                      stage["colour"].asCString());
        o << line;
    }
}

// STAGE as a number of the device's stages; the reason when it is not.
bool ParseStage(const std::string& text, const DeviceCapabilities& capabilities, const std::string& verb, int& stage,
                std::string& error) {
    // A device that reports no stage count falls back to kShownDpiStages. With 5 stages, 0..4 are
    // accepted and "5" is refused.
    const int stages = capabilities.dpi.stages > 0 ? capabilities.dpi.stages : kShownDpiStages;
    const auto number = ParseNumber(text);
    if (!number || *number < 0 || *number >= stages) {
        error = "dpi " + verb + ": STAGE takes 0.." + std::to_string(stages - 1);
        return false;
    }
    stage = static_cast<int>(*number);
    return true;
}

// The options of `dpi set` after STAGE, with the ranges that hold for every
// device; the device's own are checked once it is connected.
bool ParseDpiOptions(const std::vector<std::string>& args, DpiChange& change, std::string& error) {
    // args[0] is the verb and args[1] is STAGE, so options start at index 2 and come in
    // option-value pairs.
    for (size_t i = 2; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (option != "--dpi" && option != "--level" && option != "--enable") {
            error = "dpi set: unknown option \"" + option + "\"";
            return false;
        }
        // -1: no number given (every option takes one of 0 and above).
        const long number = i + 1 < args.size() ? ParseNumber(args[i + 1]).value_or(-1) : -1;
        if (option == "--enable") {
            if (number != 0 && number != 1) {
                error = "dpi set: --enable takes 0 or 1";
                return false;
            }
            // A repeated option overwrites the earlier value.
            change.enable = number == 1;
        } else if (number < 0 || number > 0xFFFF) {
            error = "dpi set: " + option + " takes a whole number 0..65535";
            return false;
        } else if (option == "--dpi") {
            change.dpi = static_cast<int>(number);
        } else {
            change.level = static_cast<int>(number);
        }
    }
    if (change.dpi && change.level) {
        error = "dpi set: give either --dpi or --level, not both";
        return false;
    }
    if (!change.dpi && !change.level && !change.enable) {
        error = "dpi set: nothing to set";
        return false;
    }
    return true;
}

// The device's range, known once it is connected.
bool CheckDpiRange(const DpiChange& change, const DpiRange& range, std::string& error) {
    // With an unknown range, any level up to 65535 is passed on to the device unchecked.
    if (change.level && range.Known() && *change.level > range.maxLevel) {
        error = "dpi set: --level takes 0.." + std::to_string(range.maxLevel);
        return false;
    }
    if (change.dpi) {
        if (!range.Known()) {
            error = "dpi set: --dpi needs the device's DPI step, which it has not reported; use --level";
            return false;
        }
        // Both bounds are inclusive, from minDpi to MaxDpi().
        if (*change.dpi < range.minDpi || *change.dpi > range.MaxDpi()) {
            error = "dpi set: --dpi takes " + std::to_string(range.minDpi) + ".." + std::to_string(range.MaxDpi());
            return false;
        }
    }
    return true;
}

// Why a change did not end where it should, or "" when it did.
std::string ChangeFailure(const ChangeResult& changed, const std::string& device) {
    if (!changed.saved) return "the profile could not be saved";
    if (!changed.written) return "the DPI stages were saved but not written to the " + device;
    return {};
}

int ShowDpi(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageError(context, "dpi show: takes no arguments", kDpiVerbs);
    // The stages are read on the owner thread, as every part operation here is.
    DeviceSession session(context, NeededPart::kDpi);
    if (!Connect(context, session)) return kExitFailed;
    DpiView view;
    session.OnOwner([&] { view = session.Device().Dpi()->Dpi(); });
    PrintDpi(context, view);
    return kExitDone;
}

int SetDpi(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() < 2) return UsageError(context, "dpi set: needs a STAGE and what to set", kDpiVerbs);
    DpiChange change;
    std::string error;
    if (!ParseDpiOptions(args, change, error)) return UsageError(context, error, kDpiVerbs);
    DeviceSession session(context, NeededPart::kDpi);
    // Prepare comes before ParseStage because the stage count comes from the picked device's
    // capabilities; nothing is opened until Connect.
    if (!Prepare(context, session)) return kExitFailed;
    if (!ParseStage(args[1], session.Device().Capabilities(), "set", change.stage, error)) {
        return UsageError(context, error, kDpiVerbs);
    }
    if (!Connect(context, session)) return kExitFailed;
    IDpiPart& dpi = *session.Device().Dpi();
    DpiView view;
    // The range is read only after connecting, because the information block is read at that
    // point.
    session.OnOwner([&] { view = dpi.Dpi(); });
    if (!CheckDpiRange(change, view.range, error)) return UsageError(context, error, kDpiVerbs);

    ChangeResult changed;
    bool lastEnabled = false;
    // All the changes run in one owner task. Enabling runs only when changed reports accepted and
    // saved.
    session.OnOwner([&] {
        if (change.level) changed = dpi.SetStageLevel(change.stage, *change.level);
        if (change.dpi) changed = dpi.SetStageDpi(change.stage, *change.dpi);
        if (changed.accepted && changed.saved && change.enable) {
            const ChangeResult enabled = dpi.SetStageEnabled(change.stage, *change.enable);
            // A refused enable is taken as the last-enabled-stage case; changed then keeps the
            // level or DPI result.
            lastEnabled = !enabled.accepted;
            if (enabled.accepted) changed = enabled;
        }
        // Read again after the changes, so the printed stages show the device's final state even
        // when the command fails.
        view = dpi.Dpi();
    });
    PrintDpi(context, view);
    // The last-enabled-stage message is checked before the general refusal, so it takes priority.
    if (lastEnabled) {
        return Failed(context, "stage " + std::to_string(change.stage) +
                                   " is the last enabled stage; it stays on (enable another stage first)");
    }
    if (!changed.accepted) return Failed(context, "the " + session.DeviceName() + " refused the change");
    if (const std::string why = ChangeFailure(changed, session.DeviceName()); !why.empty()) return Failed(context, why);
    return kExitDone;
}

int SelectDpi(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2) return UsageError(context, "dpi select: needs one STAGE", kDpiVerbs);
    DeviceSession session(context, NeededPart::kDpi);
    // Prepare comes first for the stage count; syntax errors fail before anything is opened.
    if (!Prepare(context, session)) return kExitFailed;
    int stage = 0;
    std::string error;
    if (!ParseStage(args[1], session.Device().Capabilities(), "select", stage, error)) {
        return UsageError(context, error, kDpiVerbs);
    }
    if (!Connect(context, session)) return kExitFailed;
    ChangeResult changed;
    DpiView view;
    session.OnOwner([&] {
        changed = session.Device().Dpi()->SelectStage(stage);
        view = session.Device().Dpi()->Dpi();
    });
    PrintDpi(context, view);
    // The message repeats the STAGE text exactly as given on the command line.
    if (!changed.accepted) return Failed(context, "the " + session.DeviceName() + " refused stage " + args[1]);
    if (const std::string why = ChangeFailure(changed, session.DeviceName()); !why.empty()) return Failed(context, why);
    return kExitDone;
}

}  // namespace

int RunDpiCommand(CommandContext& context, const std::vector<std::string>& args) {
    // The table dispatches on args[0] and prints usage for an unknown or missing verb.
    return RunVerb(context, kDpiVerbs, args);
}

}  // namespace ivra::cli
