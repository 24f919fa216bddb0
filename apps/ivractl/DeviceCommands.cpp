// ivractl device list | info
#include <algorithm>
#include <cstdio>
#include <ostream>

#include <json/json.h>

#include "CapabilitiesJson.h"
#include "CommandContext.h"
#include "base/UiLoop.h"
#include "discovery/UdevRule.h"
#include "PartCommands.h"
#include "OpenFailureText.h"
#include "services/DeviceService.h"
#include "SnapshotCommands.h"
#include "VerbTable.h"

namespace ivra::cli {
namespace {

// These are declared ahead so that kDeviceVerbList can name the handlers defined further down.
int ListDevices(CommandContext& context, const std::vector<std::string>& args);
int ShowInfo(CommandContext& context, const std::vector<std::string>& args);
int PrintUdevRule(CommandContext& context, const std::vector<std::string>& args);
int RunWatchVerb(CommandContext& context, const std::vector<std::string>& args);
int RunSyncVerb(CommandContext& context, const std::vector<std::string>& args);
int RunReadBackVerb(CommandContext& context, const std::vector<std::string>& args);
int RunSnapshotVerb(CommandContext& context, const std::vector<std::string>& args);
int RunReportVerb(CommandContext& context, const std::vector<std::string>& args);

// Each entry gives a verb name, its argument text, its description and its handler. sync and
// readback are marked kUnlisted and have empty descriptions. watch alone carries VerbHelp::kOwn.
constexpr Verb kDeviceVerbList[] = {
    {"list", "",
     "every present HID collection that the catalogue serves: slot index,\n"
     "kind, vendor and product id, interface, collection, usage page and\n"
     "usage, path",
     ListDevices},
    {"info", "",
     "for each served command collection: begin a session, read the\n"
     "34-byte information block, end the session, and print the block",
     ShowInfo},
    {"udev-rule", "",
     "print the udev rule that gives the user of the active seat\n"
     "access to the devices of the catalogue in use (install it as\n"
     "/etc/udev/rules.d/70-ivra-wireless-manager.rules)",
     PrintUdevRule},
    {"watch",
     "",
     "print devices arriving and leaving, link changes and device events\n"
     "as they happen, until Ctrl+C (device watch --help)",
     RunWatchVerb,
     {},
     VerbListing::kListed,
     VerbHelp::kOwn},
    {"snapshot", "",
     "read the present device (--kind picks one of several) as the\n"
     "program does when it connects, and write it to stdout as a device\n"
     "file for --simulate KIND:FILE; the macros are left out",
     RunSnapshotVerb},
    {"report", "",
     "what a problem report needs: program and kernel versions, the\n"
     "catalogue rows in use, the HID nodes, the udev rule, access to the\n"
     "served nodes, the input sources and the sound system (no serial\n"
     "numbers)",
     RunReportVerb},
    {"sync", "", "", RunSyncVerb, {}, VerbListing::kUnlisted},
    {"readback", "", "", RunReadBackVerb, {}, VerbListing::kUnlisted},
};

// RunVerb dispatches through this table. UsageError receives it as the help text, and the snapshot
// verb receives it too.
constexpr VerbTable kDeviceVerbs{
    .noun = "device",
    .head = "Usage: ivractl device VERB\n\n",
    .descriptionColumn = 9,
    .verbs = kDeviceVerbList,
    .tail = "\n--kind NAME limits both to one kind of device; --simulate uses simulated ones.\n",
    .noVerbError = "missing verb",
};

// One present HID collection that a catalogue slot row serves, together with the option row and
// kind name it resolves to.
struct ServedCollection {
    HidInterfaceEntry entry;
    int slotRow = -1;
    int optionRow = -1;  // the page that serves it, -1 when none
    // Points into context.Catalogue().Slots(), so it stays valid only while that catalogue is not
    // replaced.
    const DeviceSlot* slot = nullptr;
    std::string kindName;  // the option row's name, "" when no page serves it
};

// The value is written in uppercase hex, zero-padded to width digits; for example, Hex(0x1A, 4)
// gives "001A".
std::string Hex(unsigned value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", width, value);
    return text;
}

// The present collections that match a slot row, in enumeration order.
bool FindServed(CommandContext& context, std::vector<ServedCollection>& served, size_t& seen) {
    std::vector<HidInterfaceEntry> entries;
    if (!context.ListHidEntries(entries)) return false;
    // seen counts every enumerated entry, served or not, for the no-device message.
    seen = entries.size();
    const DeviceCatalogue& catalogue = context.Catalogue();
    for (HidInterfaceEntry& entry : entries) {
        const int row = SlotRowOf(catalogue, entry);
        if (row < 0) continue;
        ServedCollection item;
        item.slotRow = row;
        item.slot = &catalogue.Slots()[static_cast<size_t>(row)];
        const int option = catalogue.OptionRowForSlot(row);
        item.optionRow = option;
        if (option >= 0) item.kindName = catalogue.Options()[static_cast<size_t>(option)].kindName;
        // The --kind filter compares the option row's kindName against the raw option text. A
        // collection with no option row has an empty kindName, so any non-empty --kind drops it.
        if (!context.Options().kind.empty() && item.kindName != context.Options().kind) continue;
        // The entry is moved only after both filters have passed.
        item.entry = std::move(entry);
        served.push_back(std::move(item));
    }
    return true;
}

void SayNoDevice(CommandContext& context, size_t seen) {
    context.Out() << "No supported device found";
    if (!context.Options().kind.empty()) context.Out() << " of kind " << context.Options().kind;
    // For example, seen 1 prints "1 HID collection present" and seen 3 prints "3 HID collections
    // present".
    context.Out() << " (" << seen << " HID collection" << (seen == 1 ? "" : "s") << " present, none of them served).\n";
}

int ListDevices(CommandContext& context, const std::vector<std::string>& /*args*/) {
    std::vector<ServedCollection> served;
    size_t seen = 0;
    if (!FindServed(context, served, seen)) return kExitFailed;

    // The JSON form always writes a devices array, empty when nothing is served, in place of the
    // no-device sentence, and exits 0.
    if (context.Options().json) {
        Json::Value root(Json::objectValue);
        Json::Value& list = root["devices"] = Json::Value(Json::arrayValue);
        for (const ServedCollection& item : served) {
            Json::Value device(Json::objectValue);
            device["slot"] = item.slotRow;
            device["kind"] = item.slot->kind;
            device["kindName"] = item.kindName;
            device["vendorId"] = item.entry.attributes.vendorId;
            device["productId"] = item.entry.attributes.productId;
            device["interface"] = item.entry.interfaceNumber;
            device["collection"] = item.entry.collectionNumber;
            device["usagePage"] = item.entry.usagePage;
            device["usage"] = item.entry.usage;
            // Any role other than kRoleEvent is reported as "command".
            device["role"] = item.slot->role == kRoleEvent ? "event" : "command";
            device["path"] = item.entry.path;
            list.append(device);
        }
        WriteJsonLine(context.Out(), root);
        return kExitDone;
    }
    // Finding no served device is still exit 0 for list, unlike info.
    if (served.empty()) {
        SayNoDevice(context, seen);
        return kExitDone;
    }
    for (const ServedCollection& item : served) {
        context.Out() << "slot " << item.slotRow << "  " << KindName(item.slot->kind)
                      << (item.kindName.empty() ? "" : " (" + item.kindName + ")") << "  "
                      << Hex(item.entry.attributes.vendorId, 4) << ":" << Hex(item.entry.attributes.productId, 4)
                      << "  interface " << item.entry.interfaceNumber << "  collection " << item.entry.collectionNumber
                      << "  usage " << Hex(item.entry.usagePage, 4) << ":" << Hex(item.entry.usage, 4) << "  "
                      << (item.slot->role == kRoleEvent ? "event" : "command") << "  " << item.entry.path << "\n";
    }
    return kExitDone;
}

void ExplainOpenFailure(CommandContext& context, const std::string& path, HidOpenError error) {
    context.Err() << "ivractl: " << OpenFailureText(path, error) << "\n";
}

// The capabilities of the device object that serves `optionRow`, as JSON
// (null when no page serves it).
Json::Value CapabilitiesOf(DeviceService& devices, int optionRow) {
    for (const DeviceDiscovery::Page& page : devices.Pages()) {
        if (page.optionRow == optionRow) return CapabilitiesJson(page.device->Capabilities());
    }
    return Json::Value();
}

// Opens the collection the way discovery does for its kind, then reads the
// information block in one session.
int ReadInfo(CommandContext& context, DeviceService& devices, const ServedCollection& item, Json::Value& json) {
    // The block is read through DeviceService, using the path and the slot's kind.
    const InfoBlockReading reading = devices.ReadInformationBlock(item.entry.path, item.slot->kind);
    if (reading.status == InfoBlockStatus::kOpenFailed) {
        ExplainOpenFailure(context, item.entry.path, reading.openError);
        return kExitFailed;
    }
    // Any status other than a successful read or an open failure prints the service's detail text
    // and result code.
    if (reading.status != InfoBlockStatus::kRead) {
        context.Err() << "ivractl: " << item.entry.path << ": " << reading.detail << " (" << reading.resultCode
                      << ")\n";
        return kExitFailed;
    }
    std::string hex;
    // The bytes are written as lowercase hex separated by spaces; for example, 0x01 0xAB becomes
    // "01 ab".
    for (size_t i = 0; i < reading.block.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", reading.block[i]);
        if (i != 0) hex += ' ';
        hex += byte;
    }
    if (context.Options().json) {
        Json::Value device(Json::objectValue);
        device["slot"] = item.slotRow;
        device["kindName"] = item.kindName;
        device["path"] = item.entry.path;
        device["versionNumber"] = reading.versionNumber;
        device["infoBlock"] = hex;
        // This is null when no page has this option row, which includes text mode, where
        // BuildDevices is never called.
        device["capabilities"] = CapabilitiesOf(devices, item.optionRow);
        json.append(device);
    } else {
        context.Out() << "slot " << item.slotRow << "  " << item.entry.path << "\n"
                      << "  version " << Hex(reading.versionNumber, 4) << "\n"
                      << "  information block: " << hex << "\n";
    }
    return kExitDone;
}

int ShowInfo(CommandContext& context, const std::vector<std::string>& /*args*/) {
    std::vector<ServedCollection> served;
    size_t seen = 0;
    if (!FindServed(context, served, seen)) return kExitFailed;
    // The device objects say what each device has; they are built (and
    // never connected) for the JSON form only, on a loop that outlives them.
    UiLoop loop;
    DeviceService devices(context.Catalogue(), context.Backend());
    // BuildDevices is called only for JSON, because CapabilitiesOf is the only reader of the built
    // pages.
    if (context.Options().json) devices.BuildDevices(loop, loop, nullptr);
    int status = kExitDone;
    int commandCollections = 0;
    Json::Value json(Json::arrayValue);
    for (const ServedCollection& item : served) {
        // Event collections are skipped and not counted. If none of the served collections is a
        // command collection, info reports no device and exits 1.
        if (item.slot->role != kRoleCommand) continue;
        ++commandCollections;
        // A failed read marks the overall status failed but does not stop the loop, so the
        // remaining collections are still read.
        if (ReadInfo(context, devices, item, json) != kExitDone) status = kExitFailed;
    }
    if (commandCollections == 0) {
        SayNoDevice(context, seen);
        return kExitFailed;
    }
    // The JSON is written after all reads, so successful entries appear even when the status is
    // failed.
    if (context.Options().json) {
        Json::Value root(Json::objectValue);
        root["devices"] = json;
        WriteJsonLine(context.Out(), root);
    }
    return status;
}

int PrintUdevRule(CommandContext& context, const std::vector<std::string>& /*args*/) {
    context.Out() << UdevRuleText(context.Catalogue());
    return kExitDone;
}

int RunWatchVerb(CommandContext& context, const std::vector<std::string>& args) {
    // The verb word args[0] is dropped, so the watch parser sees only the words that follow it.
    return RunDeviceWatch(context, std::vector<std::string>(args.begin() + 1, args.end()));
}

int RunSyncVerb(CommandContext& context, const std::vector<std::string>& /*args*/) {
    return RunDeviceSync(context);
}

int RunReadBackVerb(CommandContext& context, const std::vector<std::string>& /*args*/) {
    return RunDeviceReadBack(context);
}

int RunSnapshotVerb(CommandContext& context, const std::vector<std::string>& /*args*/) {
    return RunDeviceSnapshot(context, kDeviceVerbs);
}

int RunReportVerb(CommandContext& context, const std::vector<std::string>& /*args*/) {
    return RunDeviceReport(context);
}

}  // namespace

int RunDeviceCommand(CommandContext& context, const std::vector<std::string>& args) {
    // Only watch takes arguments. Extra words are refused before the verb is
    // looked up, so an unknown verb with arguments is told about those.
    const bool help = std::find(args.begin(), args.end(), "--help") != args.end();
    // For example, "device list foo" is refused with unexpected argument "foo". Arguments after
    // watch go through, and a --help anywhere skips this check.
    if (args.size() > 1 && !help && args[0] != "watch") {
        return UsageError(context, "device " + args[0] + ": unexpected argument \"" + args[1] + "\"", kDeviceVerbs);
    }
    return RunVerb(context, kDeviceVerbs, args);
}

}  // namespace ivra::cli
