// ivractl app battery-threshold [N]: prints or sets the battery level below
// which the window tells the user that a device's battery is low. The value
// lives in battery.json in the per-user data root, which the window reads
// at every battery reading.
#include "AppCommands.h"

#include <string>
#include <vector>

#include <json/value.h>

#include "PartCommands.h"
#include "VerbTable.h"
#include "models/power/BatteryAlarm.h"
#include "models/power/BatteryThresholdFile.h"
#include "models/profile/DataLocations.h"

namespace ivra::cli {
namespace {

int BatteryThresholdVerb(CommandContext& context, const std::vector<std::string>& args);

constexpr Verb kAppVerbList[] = {
    {"battery-threshold", "[N]",
     "without N, print the low-battery threshold in percent; with N, set it:\n"
     "1..50, or 0 to never tell about a low battery (default 15). The window\n"
     "uses a new value at the next battery reading.\n"
     "With --json: {\"threshold\", \"stored\"}",
     BatteryThresholdVerb},
};

constexpr VerbTable kAppVerbs{
    .noun = "app",
    .head = "Usage: ivractl [--data-dir DIR] app VERB\n\n",
    .descriptionColumn = 30,
    .verbs = kAppVerbList,
};

int BatteryThresholdVerb(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() > 2) return UsageError(context, "app battery-threshold: takes at most one value", kAppVerbs);
    const std::filesystem::path root = UserDataRoot(context.Options().dataDir);
    if (args.size() == 2) {
        const std::optional<long> value = ParseNumber(args[1]);
        if (!value || !power::ValidThreshold(*value)) {
            return UsageError(context,
                              "app battery-threshold: N must be 0 (never notify) or 1.." +
                                  std::to_string(power::kMaxThreshold) + ", not \"" + args[1] + "\"",
                              kAppVerbs);
        }
        const power::ThresholdWrite write = power::WriteThreshold(root, static_cast<int>(*value));
        if (!write.ok) return Failed(context, "the battery threshold was not stored: " + write.error);
    }
    const power::ThresholdRead read = power::ReadThreshold(root);
    // A file that cannot be used is said, with the default that applies.
    if (!read.error.empty()) context.Err() << "ivractl: " << read.error << "; the default applies\n";
    if (context.Options().json) {
        Json::Value out(Json::objectValue);
        out["threshold"] = read.threshold;
        out["stored"] = read.stored;
        Print(context, out);
    } else {
        context.Out() << read.threshold << "\n";
    }
    return kExitDone;
}

}  // namespace

int RunAppCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kAppVerbs, args);
}

}  // namespace ivra::cli
