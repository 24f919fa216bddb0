// recoil show GUN | set GUN BULLET OPTIONS | import GUN FILE | export GUN FILE
// | reset GUN | write: a device's recoil patterns through its recoil part.
// The patterns are files of the device's kind, not of a profile: every verb
// but write works without the device present; write sends the four
// patterns as their files hold them. Guns, bullets and values are checked
// against the device's capabilities before anything changes.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CommandContext.h"
#include "DeviceSession.h"
#include "PartCommands.h"
#include "VerbTable.h"
#include "drivers/parts/RecoilPart.h"

namespace ivra::cli {
namespace {

int ShowRecoil(CommandContext& context, const std::vector<std::string>& args);
int SetRecoil(CommandContext& context, const std::vector<std::string>& args);
int CopyRecoil(CommandContext& context, const std::vector<std::string>& args);
int WriteRecoil(CommandContext& context, const std::vector<std::string>& args);

// The options of set, printed under its description. The ranges shown come from the device's
// capabilities at run time, not from this table.
constexpr VerbOption kRecoilSetOptions[] = {
    {"--x N", "horizontal move (0..the device's largest distance)"},
    {"--y N", "vertical move (0..the device's largest distance)"},
    {"--delay N", "ms after the move (0..the device's longest delay)"},
    {"--left 0|1", "1 = the horizontal move goes left, 0 = right"},
    {"--up 0|1", "1 = the vertical move goes up, 0 = down"},
};

// Import, export and reset share CopyRecoil, which tells them apart by args[0]. So a verb added
// here with CopyRecoil must also be handled there.
constexpr Verb kRecoilVerbList[] = {
    {"show", "GUN", "the bullets of gun GUN's pattern", ShowRecoil},
    {"set", "GUN BULLET OPTIONS",
     "\nchange one bullet in its gun's file (values not given are\n"
     "kept; nothing is sent):",
     SetRecoil, kRecoilSetOptions},
    {"import", "GUN FILE", "replace gun GUN's pattern by a checked pattern file", CopyRecoil},
    {"export", "GUN FILE", "copy gun GUN's pattern file to FILE", CopyRecoil},
    {"reset", "GUN", "restore gun GUN's factory pattern", CopyRecoil},
    {"write", "", "send the patterns of all guns to the device", WriteRecoil},
};

// The usage head and the column at which verb descriptions start. RunRecoilCommand dispatches args
// through this table.
constexpr VerbTable kRecoilVerbs{
    .noun = "recoil",
    .head = "Usage: ivractl [--simulate mouse] [--kind NAME] recoil VERB [arguments]\n\n",
    .descriptionColumn = 22,
    .verbs = kRecoilVerbList,
};

// A whole number first..last; the reason when the text is not one.
bool ParseInRange(const std::string& text, long first, long last, const std::string& what, int& value,
                  std::string& error) {
    // Both ends are inclusive. With first 0 and last 4, "4" passes and "5" fails with "<what>
    // takes 0..4". The long is narrowed to int only after the range check.
    const auto number = ParseNumber(text);
    if (!number || *number < first || *number > last) {
        error = what + " takes " + std::to_string(first) + ".." + std::to_string(last);
        return false;
    }
    value = static_cast<int>(*number);
    return true;
}

// GUN against the device's guns, after the device was picked.
bool ParseGun(const std::string& text, const RecoilCapabilities& recoil, const std::string& verb, int& gun,
              std::string& error) {
    // A device with no guns gets its own message, instead of the empty range 0..-1 that
    // ParseInRange would report.
    if (recoil.guns <= 0) {
        error = "recoil " + verb + ": the device keeps no recoil patterns";
        return false;
    }
    // GUN runs from 0 to guns - 1. For 5 guns, "5" fails with "recoil show: GUN takes 0..4".
    return ParseInRange(text, 0, recoil.guns - 1, "recoil " + verb + ": GUN", gun, error);
}

// One bullet as a JSON object, holding the bullet index beside the pattern's fields.
Json::Value BulletJson(int bullet, const RecoilBullet& value) {
    Json::Value out(Json::objectValue);
    out["bullet"] = bullet;
    out["x"] = value.x;
    out["left"] = value.left;
    out["y"] = value.y;
    out["up"] = value.up;
    out["delay"] = value.delay;
    return out;
}

// The JSON is built before the json check but is only used on that path. Text mode prints one
// fixed-width row per bullet.
void PrintBullets(CommandContext& context, int gun, const std::vector<std::pair<int, RecoilBullet>>& bullets) {
    Json::Value list(Json::arrayValue);
    for (const auto& [bullet, value] : bullets) list.append(BulletJson(bullet, value));
    if (context.Options().json) {
        Json::Value out(Json::objectValue);
        out["gun"] = gun;
        out["bullets"] = list;
        WriteJsonLine(context.Out(), out);
        return;
    }
    context.Out() << "gun " << gun << "\nbullet      x        y  delay\n";
    for (const auto& [bullet, value] : bullets) {
        char line[64];
        // Widths 6, 3, 5, 3, 4 and 5 keep rows under the header. Bullet 3 with x 12 left, y 40
        // down and delay 25 prints as "     3   12 left    40 down     25".
        std::snprintf(line, sizeof line, "%6d  %3d %-5s  %3d %-4s  %5d\n", bullet, value.x,
                      value.left ? "left" : "right", value.y, value.up ? "up" : "down", value.delay);
        context.Out() << line;
    }
}

int ShowRecoil(CommandContext& context, const std::vector<std::string>& args) {
    // args[0] is the verb itself, so exactly one GUN gives a size of 2.
    if (args.size() != 2) return UsageError(context, "recoil show: needs one GUN", kRecoilVerbs);
    DeviceSession session(context, NeededPart::kRecoil);
    // Prepare (not Connect) is used because show reads only the kind's pattern files, so the
    // device need not be plugged in.
    if (!Prepare(context, session)) return kExitFailed;
    const RecoilCapabilities& recoil = session.Device().Capabilities().recoil;
    int gun = 0;
    std::string error;
    if (!ParseGun(args[1], recoil, "show", gun, error)) return UsageError(context, error, kRecoilVerbs);
    IRecoilPart& part = *session.Device().Recoil();
    std::vector<std::pair<int, RecoilBullet>> bullets;
    // Every bullet from 0 to bullets - 1 is read; none is sent to or read from the device.
    for (int bullet = 0; bullet < recoil.bullets; ++bullet) bullets.emplace_back(bullet, part.Bullet(gun, bullet));
    PrintBullets(context, gun, bullets);
    return kExitDone;
}

int SetRecoil(CommandContext& context, const std::vector<std::string>& args) {
    // Four arguments are the verb, GUN, BULLET and at least one option word.
    if (args.size() < 4) return UsageError(context, "recoil set: needs a GUN, a BULLET and what to set", kRecoilVerbs);
    DeviceSession session(context, NeededPart::kRecoil);
    if (!Prepare(context, session)) return kExitFailed;
    const RecoilCapabilities& recoil = session.Device().Capabilities().recoil;
    int gun = 0;
    int bullet = 0;
    std::string error;
    if (!ParseGun(args[1], recoil, "set", gun, error) ||
        !ParseInRange(args[2], 0, recoil.bullets - 1, "recoil set: BULLET", bullet, error)) {
        return UsageError(context, error, kRecoilVerbs);
    }
    IRecoilPart& part = *session.Device().Recoil();
    // The bullet starts from its current value, so options not given keep what the file holds.
    RecoilBullet value = part.Bullet(gun, bullet);
    // Every option is checked before the file changes.
    for (size_t i = 3; i < args.size(); i += 2) {
        const std::string& option = args[i];
        const std::string text = i + 1 < args.size() ? args[i + 1] : std::string();
        int number = 0;
        bool ok = true;
        if (option == "--x" || option == "--y") {
            // number is stored into value even when the check fails. That copy never reaches the
            // file, because any failure returns before SetBullet.
            ok = ParseInRange(text, 0, recoil.maxDistance, "recoil set: " + option, number, error);
            (option == "--x" ? value.x : value.y) = number;
        } else if (option == "--delay") {
            ok = ParseInRange(text, 0, recoil.maxDelay, "recoil set: --delay", number, error);
            value.delay = number;
        } else if (option == "--left" || option == "--up") {
            ok = ParseInRange(text, 0, 1, "recoil set: " + option, number, error);
            (option == "--left" ? value.left : value.up) = number == 1;
        } else {
            error = "recoil set: unknown option \"" + option + "\"";
            ok = false;
        }
        if (!ok) return UsageError(context, error, kRecoilVerbs);
    }
    // Only now, with every option accepted, is the gun's file changed.
    const RecoilFileOutcome outcome = part.SetBullet(gun, bullet, value);
    if (outcome != RecoilFileOutcome::kDone) {
        return Failed(context, "gun " + std::to_string(gun) + " was not changed: " + RecoilOutcomeText(outcome));
    }
    // The bullet is read back from the part, so the printout shows what the file now holds.
    PrintBullets(context, gun, {{bullet, part.Bullet(gun, bullet)}});
    return kExitDone;
}

// import GUN FILE | export GUN FILE | reset GUN
int CopyRecoil(CommandContext& context, const std::vector<std::string>& args) {
    const std::string& verb = args[0];
    // reset takes only GUN; import and export also take a FILE.
    const size_t wanted = verb == "reset" ? 2 : 3;
    if (args.size() != wanted) {
        return UsageError(context,
                          "recoil " + verb + (verb == "reset" ? ": needs one GUN" : ": needs a GUN and a FILE"),
                          kRecoilVerbs);
    }
    DeviceSession session(context, NeededPart::kRecoil);
    if (!Prepare(context, session)) return kExitFailed;
    int gun = 0;
    std::string error;
    if (!ParseGun(args[1], session.Device().Capabilities().recoil, verb, gun, error)) {
        return UsageError(context, error, kRecoilVerbs);
    }
    IRecoilPart& part = *session.Device().Recoil();
    // Only the three table verbs reach this function, so exactly one of the calls below sets
    // outcome.
    RecoilFileOutcome outcome = RecoilFileOutcome::kDone;
    if (verb == "import") outcome = part.Import(gun, std::filesystem::path(args[2]));
    if (verb == "export") outcome = part.Export(gun, std::filesystem::path(args[2]));
    if (verb == "reset") outcome = part.Reset(gun);
    if (outcome != RecoilFileOutcome::kDone) {
        const std::string what = verb == "export" ? "gun " + std::to_string(gun) + " was not exported to " + args[2]
                                                  : "gun " + std::to_string(gun) + " was not changed";
        return Failed(context, what + ": " + RecoilOutcomeText(outcome));
    }
    // The success message follows the same three-way choice of verb as the calls above.
    context.Out() << "gun " << gun
                  << (verb == "import"   ? " imported from " + args[2]
                      : verb == "export" ? " exported to " + args[2]
                                         : " reset to its factory pattern")
                  << "\n";
    return kExitDone;
}

int WriteRecoil(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageError(context, "recoil write: takes no arguments", kRecoilVerbs);
    DeviceSession session(context, NeededPart::kRecoil);
    // Connect rather than Prepare, because write is the only verb that needs the device present.
    if (!Connect(context, session)) return kExitFailed;
    PartResult sent;
    // The send runs through the session's OnOwner. sent is captured by reference and read once the
    // call returns.
    session.OnOwner([&] { sent = session.Device().Recoil()->Send(); });
    const std::string& device = session.DeviceName();
    if (sent.Ok()) {
        context.Out() << "recoil patterns written\n";
        return kExitDone;
    }
    // An unplugged device gets its own message; every other failure adds the part's reason when it
    // has one.
    if (sent.outcome == PartOutcome::kAway) {
        return Failed(context, "the " + device + " was unplugged (it is no longer connected); nothing was written");
    }
    return Failed(context, "the recoil patterns were not written to the " + device +
                               (sent.reason.empty() ? std::string() : ": " + sent.reason));
}

}  // namespace

// All recoil verbs, usage errors included, go through the verb table.
int RunRecoilCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kRecoilVerbs, args);
}

}  // namespace ivra::cli
