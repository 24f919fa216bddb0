// power show: the battery and charge state of a device with a power part,
// read from the device now.
#include <string>
#include <vector>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "PartCommands.h"
#include "VerbTable.h"
#include "drivers/parts/PowerPart.h"

namespace ivra::cli {
namespace {

int ShowPower(CommandContext& context, const std::vector<std::string>& args);

// The only verb is show; RunVerb looks the first argument up here and calls ShowPower with the
// whole argument list, verb included.
constexpr Verb kPowerVerbList[] = {
    {"show", "", "read the battery level and charge state from the device", ShowPower},
};

constexpr VerbTable kPowerVerbs{
    .noun = "power",
    .head = "Usage: ivractl [--simulate mouse] [--kind NAME] power VERB\n\n",
    .descriptionColumn = 22,
    .verbs = kPowerVerbList,
};

// Turns the charge state into the word printed under "charge"; a value that matches none of the
// four cases falls through to "unknown".
const char* ChargeText(ChargeState charge) {
    switch (charge) {
        case ChargeState::kDischarging: return "discharging";
        case ChargeState::kCharging: return "charging";
        case ChargeState::kFull: return "full";
        case ChargeState::kUnknown: return "unknown";
    }
    return "unknown";
}

// The same for the phone on the pad, where an unmatched value prints as "none".
const char* PhoneText(PhoneOnPad phone) {
    switch (phone) {
        case PhoneOnPad::kNone: return "none";
        case PhoneOnPad::kIphone: return "iPhone";
        case PhoneOnPad::kSamsung: return "Samsung";
        case PhoneOnPad::kOther: return "other";
    }
    return "none";
}

int ShowPower(CommandContext& context, const std::vector<std::string>& args) {
    // args[0] is the verb itself, so one element means no arguments were given.
    if (args.size() != 1) return UsageError(context, "power show: takes no arguments", kPowerVerbs);
    DeviceSession session(context, NeededPart::kPower);
    // Connect has already said why it failed, so only the exit code is left.
    if (!Connect(context, session)) return kExitFailed;
    PowerStatus status;
    PowerCapabilities capabilities;
    // Both values are filled through the lambda's reference captures and read only after OnOwner
    // returns.
    session.OnOwner([&] {
        status = session.Device().Power()->Refresh();
        capabilities = session.Device().Capabilities().power;
    });
    if (!status.known) return Failed(context, "the " + session.DeviceName() + "'s power status could not be read");
    Json::Value out(Json::objectValue);
    out["battery"] = status.batteryPercent;
    out["charge"] = ChargeText(status.charge);
    out["throughReceiver"] = status.throughReceiver;
    // The phone is printed only when the device's capabilities report a phone type.
    if (capabilities.phoneType) out["phone"] = PhoneText(status.phone);
    Print(context, out);
    return kExitDone;
}

}  // namespace

int RunPowerCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kPowerVerbs, args);
}

}  // namespace ivra::cli
