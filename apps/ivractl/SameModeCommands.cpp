// ivractl light same-mode on|off: every present device with lights takes
// the effect of the device --kind picks (the first with lights without it)
// and saves it, as the lighting panel's "same on all devices" does; off has
// every device show its saved light record again.
#include <string>
#include <vector>

#include <json/value.h>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "PartCommands.h"
#include "models/lighting/SameMode.h"
#include "services/DeviceService.h"
#include "services/SynchronisedLighting.h"

namespace ivra::cli {

namespace {

constexpr const char* kSameModeHelp =
    "Usage: ivractl [--kind KIND] light same-mode on|off\n"
    "\n"
    "on:  every present device with lights takes the effect of the --kind device\n"
    "     (without --kind, the first with lights): its breathing, steady light or\n"
    "     lights off, with its brightness, speed, direction and colour, each device\n"
    "     with its own index for that effect, saved in its profile and written to it.\n"
    "     The program's window, while it runs, paints them in step. Blink and colour\n"
    "     cycle are not shared: the keyboard cannot show them.\n"
    "off: every present device shows its saved light record again.\n"
    "Prints each device that took part.\n";

// Maps a light::common value to the name used in the refusal messages below; any value outside the
// five listed gives "none".
const char* CommonEffectName(int common) {
    switch (common) {
        case light::common::kBreathing: return "breathing";
        case light::common::kSteady: return "steady";
        case light::common::kBlink: return "blink";
        case light::common::kColourCycle: return "colour cycle";
        case light::common::kOff: return "off";
        default: return "none";
    }
}

// Prints one line per device that took part. With --json it is an object with device, effect and
// written; otherwise it is a text line. `written` false means that device's profile or hardware
// may not hold the effect.
void PrintMember(CommandContext& context, const std::string& device, unsigned effect, bool written) {
    if (context.Options().json) {
        Json::Value line(Json::objectValue);
        line["device"] = device;
        line["effect"] = effect;
        line["written"] = written;
        WriteJsonLine(context.Out(), line);
    } else {
        context.Out() << device << ": effect " << effect
                      << (written ? ", saved and written" : ", NOT saved or written everywhere") << "\n";
    }
}

}  // namespace

// Takes exactly one argument. "--help" alone prints the help, and anything other than "on" or
// "off" is a usage error with the same help. Otherwise it connects every device with lights and
// either restores each device's saved record or shares one device's effect.
int RunLightSameMode(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "--help") {
        context.Out() << kSameModeHelp;
        return kExitDone;
    }
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) {
        return UsageError(context, "light same-mode: say on or off", kSameModeHelp);
    }
    const bool on = args[0] == "on";
    DeviceSession session(context, NeededPart::kLighting);
    std::string error;
    // Any connection failure ends the command before any device is touched.
    if (!session.ConnectAllWithLights(error)) return Failed(context, error);
    const std::vector<KestrelUSBDevice*> devices = session.Connected();
    bool allWritten = true;
    if (!on) {
        // Each device's own record, written again: the device shows it as saved.
        session.OnOwner([&] {
            for (KestrelUSBDevice* device : devices) {
                ILightingPart* lights = device->Lighting();
                // Reads the record the part holds and sends it back unchanged. A failed write does
                // not stop the loop: every device is still printed, and one failure makes the exit
                // status failed.
                const light::LightSettings saved = lights->Light();
                const bool written = lights->ChangeLight(saved).Ok();
                allWritten = allWritten && written;
                PrintMember(context, device->Description().kindName, saved.effect, written);
            }
        });
        return allWritten ? kExitDone : kExitFailed;
    }
    // Sharing needs at least two devices. With one, the message names it through the session,
    // since it is the only one connected.
    if (devices.size() < 2) {
        return Failed(context, "same mode needs more than one device with lights; only the " + session.DeviceName() +
                                   " is present");
    }
    SameModeOutcome outcome;
    // The synchronisation runs on the session's owner and starts from the session's picked device
    // as the source. The outcome is copied out so it can be examined after OnOwner returns.
    session.OnOwner([&] {
        SynchronisedLighting synchronised(session.Service());
        outcome = synchronised.Start(session.Device());
    });
    using Status = SameModeOutcome::Status;
    // Only kInStep carries on to the printing. Every other status is a refusal whose message names
    // the source device, and the kStateOnly message also names the effect.
    switch (outcome.status) {
        case Status::kInStep: break;
        case Status::kStateOnly:
            return Failed(context, std::string("the ") + session.DeviceName() + "'s effect is " +
                                       CommonEffectName(outcome.commonEffect) +
                                       ", which the keyboard cannot show: no device was changed");
        case Status::kNoCommonEffect:
            return Failed(context, "the " + session.DeviceName() +
                                       "'s effect is not one the devices share (breathing, steady or off)");
        // kNotAllowed and kNoLights give the same message.
        case Status::kNotAllowed:
        case Status::kNoLights: return Failed(context, "the " + session.DeviceName() + " has no lights to share");
    }
    // Every member is printed even after a failed one; any member not written makes the exit
    // status failed.
    for (const SameModeMember& member : outcome.members) {
        allWritten = allWritten && member.written;
        PrintMember(context, member.device->Description().kindName, member.effect, member.written);
    }
    return allWritten ? kExitDone : kExitFailed;
}

}  // namespace ivra::cli
