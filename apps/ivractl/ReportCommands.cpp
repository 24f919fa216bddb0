// ivractl device report: what a problem report needs about this machine and
// the devices, as text or (--json) one JSON line. Serial numbers and other
// personal data (profiles, macros, device memory) are left out.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <memory>
#include <ostream>
#include <pwd.h>
#include <set>
#include <sstream>

#include <json/json.h>

#include "EvdevInputSource.h"
#include "HidNodeList.h"
#include "SnapshotCommands.h"
#include "XInputSource.h"
#include "audio/AudioBackendRouter.h"
#include "audio/AudioPropertyNames.h"
#include "audio/LinuxAudioBackends.h"
#include "base/JsonHelpers.h"
#include "base/ProgramVersion.h"
#include "discovery/DeviceSlot.h"
#include "discovery/UdevRule.h"
#include "models/profile/DataLocations.h"
#include "services/KindRegistry.h"

namespace ivra::cli {
namespace {

// The file name looked for in each rule folder. UdevRuleJson reports one state per folder.
constexpr const char* kRuleFileName = "70-ivra-wireless-manager.rules";
// Printed at the top of the report, in both the JSON and text forms.
constexpr const char* kPrivacyNote = "serial numbers are left out, as are profiles, macros and the devices' memory";

// Where udev reads rules from; IVRA_UDEV_RULES_DIRS (a colon list) names
// other folders, for tests.
std::vector<std::filesystem::path> RuleFolders() {
    const char* override = std::getenv("IVRA_UDEV_RULES_DIRS");
    // Without the variable, the three usual udev rule folders are checked in this order.
    if (override == nullptr) return {"/etc/udev/rules.d", "/lib/udev/rules.d", "/usr/lib/udev/rules.d"};
    std::vector<std::filesystem::path> folders;
    std::stringstream list(override);
    // Empty entries are skipped, so "a::b:" names just the two folders a and b.
    for (std::string folder; std::getline(list, folder, ':');) {
        if (!folder.empty()) folders.emplace_back(folder);
    }
    return folders;
}

Json::Value ProgramJson(CommandContext& context) {
    Json::Value out(Json::objectValue);
    out["version"] = ProgramVersionText();
    // uname can fail, so the kernel line falls back to a fixed text and the report still goes on.
    utsname names{};
    if (uname(&names) == 0) {
        out["kernel"] = std::string(names.sysname) + " " + names.release + " " + names.version + " " + names.machine;
    } else {
        out["kernel"] = "unknown (uname failed)";
    }
    // In simulation the simulated kind from --simulate is named; otherwise devices come from
    // hidraw.
    out["devices"] = context.Simulated() ? "simulated (--simulate " + context.Options().simulate + ")" : "hidraw";
    return out;
}

// Masked to 16 bits and zero-padded to four hex digits. 0x1a2b gives "1a2b", and 0x12345 gives
// "2345".
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFFu);
    return text;
}

// The slot rows the present collections match, each with its option row.
Json::Value CatalogueRowsJson(const DeviceCatalogue& catalogue, const std::vector<HidInterfaceEntry>& entries) {
    Json::Value rows(Json::arrayValue);
    std::set<int> seen;
    for (const HidInterfaceEntry& entry : entries) {
        // Entries that match no slot give a negative row and are skipped. seen keeps a slot
        // matched by several collections to one row.
        const int row = SlotRowOf(catalogue, entry);
        if (row < 0 || !seen.insert(row).second) continue;
        const DeviceSlot& slot = catalogue.Slots()[static_cast<size_t>(row)];
        Json::Value item(Json::objectValue);
        item["slot"] = row;
        item["name"] = slot.name;
        item["ids"] = Hex4(slot.vendorId) + ":" + Hex4(slot.productId);
        item["interface"] = slot.interfaceNumber;
        item["collection"] = slot.collectionNumber;
        item["kind"] = KindName(slot.kind);
        item["role"] = slot.role == kRoleEvent ? "event" : "command";
        // A slot without an option row gets a null page, which PrintText shows as "none".
        const int option = catalogue.OptionRowForSlot(row);
        item["page"] =
            option < 0 ? Json::Value() : Json::Value(catalogue.Options()[static_cast<size_t>(option)].kindName);
        rows.append(item);
    }
    return rows;
}

Json::Value UdevRuleJson(const DeviceCatalogue& catalogue) {
    // The rule this catalogue would produce, compared whole with each installed file.
    const std::string expected = UdevRuleText(catalogue);
    Json::Value out(Json::arrayValue);
    for (const std::filesystem::path& folder : RuleFolders()) {
        const std::filesystem::path file = folder / kRuleFileName;
        Json::Value item(Json::objectValue);
        item["file"] = file.string();
        std::string text;
        std::string why;
        bool missing = false;
        // Files are read only up to 1 << 20 bytes. missing separates an absent file from one that
        // could not be read.
        if (!ReadRegularFileText(file, 1 << 20, text, why, &missing)) {
            item["state"] = missing ? "not installed" : "unreadable: " + why;
        } else {
            // Any byte of difference, whitespace included, counts as a different rule.
            item["state"] = text == expected
                                ? "installed, the catalogue's rule"
                                : "installed, differs from the catalogue's rule (ivractl device udev-rule)";
        }
        out.append(item);
    }
    return out;
}

// Each served node once: its owner, group and mode, and whether this user
// may open it for reading and writing.
Json::Value NodeAccessJson(const DeviceCatalogue& catalogue, const std::vector<HidInterfaceEntry>& entries) {
    Json::Value out(Json::arrayValue);
    std::set<std::string> seen;
    for (const HidInterfaceEntry& entry : entries) {
        // Only nodes whose collection matches a catalogue slot are reported.
        if (SlotRowOf(catalogue, entry) < 0) {
            continue;
        }
        // Several collections can share one node, so each node is reported once.
        const std::string node = HidNodeOf(entry.path);
        if (!seen.insert(node).second) continue;
        Json::Value item(Json::objectValue);
        item["node"] = node;
        struct stat info {};
        // A node that cannot be stat'ed gets only a state field. PrintText checks for that field
        // to pick its line.
        if (::stat(node.c_str(), &info) != 0) {
            item["state"] = "not a file on this machine";
            out.append(item);
            continue;
        }
        // Without a passwd or group entry, the numeric id is shown instead.
        const passwd* owner = getpwuid(info.st_uid);
        const group* members = getgrgid(info.st_gid);
        item["owner"] = owner != nullptr ? std::string(owner->pw_name) : std::to_string(info.st_uid);
        item["group"] = members != nullptr ? std::string(members->gr_name) : std::to_string(info.st_gid);
        char mode[8];
        // The low twelve mode bits, including the set-id and sticky bits: a 0660 node prints
        // "0660".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        item["mode"] = mode;
        // access checks the process's real user, which here is the one running ivractl.
        item["readWrite"] = ::access(node.c_str(), R_OK | W_OK) == 0;
        out.append(item);
    }
    return out;
}

// The key recorder's two input sources, in a fixed order. An empty Unavailable() reason counts as
// available.
Json::Value InputSourcesJson() {
    Json::Value out(Json::arrayValue);
    std::vector<std::unique_ptr<IInputSource>> sources;
    sources.push_back(std::make_unique<XInputSource>());
    sources.push_back(std::make_unique<EvdevInputSource>());
    for (const auto& source : sources) {
        Json::Value item(Json::objectValue);
        item["name"] = source->Name();
        const std::string why = source->Unavailable();
        item["state"] = why.empty() ? "available" : "unavailable: " + why;
        out.append(item);
    }
    return out;
}

// The sound system found and, for each present headset, who serves its
// microphone and its equaliser (or why nobody does).
Json::Value SoundJson(CommandContext& context, const std::vector<HidInterfaceEntry>& entries) {
    Json::Value out(Json::objectValue);
    // Real sound is used when --audio is "real", or when it is unset and nothing is simulated. So
    // --simulate without --audio reports the simulated cards.
    const bool real = context.Options().audio == "real" || (context.Options().audio.empty() && !context.Simulated());
    AudioBackendRouter router;
    IAudioPropertyBackend* backend = nullptr;
    Json::Value notes(Json::arrayValue);
    if (real) {
        std::vector<std::string> found;
        AddLinuxAudioBackends(router, LinuxAudioSetupFromEnvironment(UserDataRoot(context.Options().dataDir), false),
                              found);
        for (const std::string& note : found) notes.append(note);
        // backend points at the local router, so it is only valid within this function.
        backend = &router;
    } else {
        notes.append("the simulated devices' sound cards (--simulate)");
        backend = context.AudioBackend();
    }
    out["system"] = notes;
    Json::Value headsets(Json::arrayValue);
    const DeviceCatalogue& catalogue = context.Catalogue();
    std::set<std::string> seen;
    for (const HidInterfaceEntry& entry : entries) {
        const int row = SlotRowOf(catalogue, entry);
        if (row < 0) continue;
        const KindTraits* traits = FindKindByCode(catalogue.Slots()[static_cast<size_t>(row)].kind);
        if (traits == nullptr || !traits->needs.audio) continue;
        // A headset can have several collections, so each physical device is listed once.
        if (!seen.insert(entry.physicalDevice).second) continue;
        Json::Value headset(Json::objectValue);
        headset["device"] = entry.physicalDevice;
        // Asks the chosen backend whether it serves one property of this headset, and turns the
        // answer into either who serves it or why nobody does.
        const auto served = [&](AudioEndpoint endpoint, const char* name, std::optional<int> channel) {
            const AudioAvailability availability = backend->Serves(entry.physicalDevice, {endpoint, name, channel});
            return availability.available ? "served by " + availability.servedBy : "not served: " + availability.reason;
        };
        headset["microphone"] = served(AudioEndpoint::kCapture, audio_property::kVolumeScalar, -1);
        headset["equaliser"] = served(AudioEndpoint::kPlayback, audio_property::kEqualiserEnable, std::nullopt);
        headsets.append(headset);
    }
    out["headsets"] = headsets;
    return out;
}

// The text form is read back from the JSON report, so both forms carry the same facts. The HID
// nodes section is the exception: it is printed from the raw entries.
void PrintText(std::ostream& o, const Json::Value& report, const std::vector<HidInterfaceEntry>& entries) {
    o << "Ivra Wireless Manager problem report\n(" << report["note"].asString() << ")\n";
    const Json::Value& program = report["program"];
    o << "\n== program\nversion: " << program["version"].asString() << "\nkernel: " << program["kernel"].asString()
      << "\ndevices: " << program["devices"].asString() << "\n";
    o << "\n== catalogue rows in use\n";
    // An empty rows array prints a "none" line; an array with rows prints one line per row.
    if (report["catalogueRows"].empty()) o << "none: no present collection matches a row\n";
    for (const Json::Value& row : report["catalogueRows"]) {
        o << "slot " << row["slot"].asInt() << "  " << row["name"].asString() << "  " << row["ids"].asString()
          << "  interface " << row["interface"].asInt() << "  collection " << row["collection"].asInt() << "  "
          << row["kind"].asString() << "  " << row["role"].asString() << "  page "
          << (row["page"].isNull() ? "none" : row["page"].asString()) << "\n";
    }
    o << "\n== HID nodes\n";
    PrintHidNodes(o, entries);
    o << "\n== udev rule\n";
    for (const Json::Value& file : report["udevRule"]) {
        o << file["file"].asString() << ": " << file["state"].asString() << "\n";
    }
    o << "\n== served nodes\n";
    if (report["nodes"].empty()) o << "none\n";
    for (const Json::Value& node : report["nodes"]) {
        o << node["node"].asString() << ": ";
        // state is present only for nodes that stat could not find; those get no owner line.
        if (node.isMember("state")) {
            o << node["state"].asString() << "\n";
            continue;
        }
        o << "owner " << node["owner"].asString() << ", group " << node["group"].asString() << ", mode "
          << node["mode"].asString() << ", this user " << (node["readWrite"].asBool() ? "can" : "cannot")
          << " open it for reading and writing\n";
    }
    o << "\n== input sources (the key recorder's)\n";
    for (const Json::Value& source : report["inputSources"]) {
        o << source["name"].asString() << ": " << source["state"].asString() << "\n";
    }
    o << "\n== sound\n";
    for (const Json::Value& note : report["sound"]["system"]) o << note.asString() << "\n";
    // The system notes are always printed, even when no headset is present.
    if (report["sound"]["headsets"].empty()) o << "no headset present\n";
    for (const Json::Value& headset : report["sound"]["headsets"]) {
        o << "headset " << headset["device"].asString() << "\n  microphone: " << headset["microphone"].asString()
          << "\n  equaliser: " << headset["equaliser"].asString() << "\n";
    }
}

}  // namespace

// Without a HID backend, the command fails before anything is written.
int RunDeviceReport(CommandContext& context) {
    IHidBackend* backend = context.Backend();
    if (backend == nullptr) return kExitFailed;
    std::vector<HidInterfaceEntry> entries;
    // A failed listing leaves entries empty, but the report is still built and written.
    const bool listed = backend->Enumerate(entries);
    Json::Value report(Json::objectValue);
    report["note"] = kPrivacyNote;
    report["program"] = ProgramJson(context);
    report["catalogueRows"] = CatalogueRowsJson(context.Catalogue(), entries);
    // Only the nodes member of the HID node JSON is kept in the report.
    report["hidNodes"] = HidNodesJson(entries)["nodes"];
    report["udevRule"] = UdevRuleJson(context.Catalogue());
    report["nodes"] = NodeAccessJson(context.Catalogue(), entries);
    report["inputSources"] = InputSourcesJson();
    report["sound"] = SoundJson(context, entries);
    if (context.Options().json) {
        WriteJsonLine(context.Out(), report);
    } else {
        PrintText(context.Out(), report, entries);
    }
    // The stream is flushed first, so a write error shows in its state before it is checked.
    context.Out() << std::flush;
    if (!context.Out()) {
        context.Err() << "ivractl: report: the report could not be written to the output\n";
        return kExitFailed;
    }
    // Checked after writing, so the exit status reports the failure while the partial report is
    // already out.
    if (!listed) {
        // The rest of the report still helps; the missing list is said.
        context.Err() << "ivractl: the HID devices could not be listed; the report has no devices\n";
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace ivra::cli
