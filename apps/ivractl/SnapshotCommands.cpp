// ivractl device snapshot
#include "SnapshotCommands.h"

#include <ctime>
#include <map>
#include <optional>
#include <ostream>
#include <utility>

#include "OpenFailureText.h"
#include "SimDeviceFileWriter.h"
#include "base/ProgramVersion.h"
#include "discovery/DeviceSlot.h"
#include "services/DeviceSnapshot.h"

namespace ivra::cli {
namespace {

// A present command collection and the kind it serves.
struct CommandCollection {
    HidInterfaceEntry entry;
    uint16_t slotKind = 0;
    std::string kindName;  // the option row's
};

// The present command collections by kind name; a kind present both by
// cable and through its receiver is read by cable, where nothing stands
// between the program and the device.
bool FindCommandCollections(CommandContext& context, std::map<std::string, CommandCollection>& byKind) {
    std::vector<HidInterfaceEntry> entries;
    if (!context.ListHidEntries(entries)) return false;
    const DeviceCatalogue& catalogue = context.Catalogue();
    for (HidInterfaceEntry& entry : entries) {
        const int row = SlotRowOf(catalogue, entry);
        if (row < 0) continue;
        const DeviceSlot& slot = catalogue.Slots()[static_cast<size_t>(row)];
        const int option = catalogue.OptionRowForSlot(row);
        if (slot.role != kRoleCommand || option < 0) continue;
        CommandCollection found{std::move(entry), slot.kind, catalogue.Options()[static_cast<size_t>(option)].kindName};
        const auto known = byKind.find(found.kindName);
        if (known == byKind.end() || (IsReceiverKind(known->second.slotKind) && !IsReceiverKind(found.slotKind))) {
            byKind[found.kindName] = std::move(found);
        }
    }
    return true;
}

// The device file of what the snapshot read: the parts it could not read
// are left out. Through a receiver the product id is the receiver's, which
// the simulated receiver has of its own.
sim::SimDeviceFileContents FileContentsOf(const DeviceSnapshot& snapshot, std::string taken) {
    sim::SimDeviceFileContents file;
    file.kind = snapshot.kindName;
    file.program = ProgramVersionText();
    file.taken = std::move(taken);
    if (snapshot.infoBlock) file.infoBlock.emplace(snapshot.infoBlock->begin(), snapshot.infoBlock->end());
    file.keyTable = snapshot.keyTable;
    file.ledMap = snapshot.ledMap;
    for (const SnapshotData& part : snapshot.data) file.data.emplace_back(part.offset, part.bytes);
    if (snapshot.power) file.power.emplace(snapshot.power->begin(), snapshot.power->end());
    file.versionNumber = snapshot.attributes.versionNumber;
    if (!snapshot.throughReceiver) file.productId = snapshot.attributes.productId;
    file.receiverLinked = snapshot.linked;
    if (snapshot.audio.read) {
        const SnapshotAudio& audio = snapshot.audio;
        file.audio = sim::SimDeviceFileContents::Audio{audio.values, audio.failing, audio.unavailable,
                                                       audio.captureFeatures, audio.playbackFeatures};
    }
    return file;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

int RunDeviceSnapshot(CommandContext& context, const VerbTable& deviceVerbs) {
    std::map<std::string, CommandCollection> byKind;
    if (!FindCommandCollections(context, byKind)) return kExitFailed;
    const std::string& wanted = context.Options().kind;
    const CommandCollection* picked = nullptr;
    if (!wanted.empty()) {
        const auto found = byKind.find(wanted);
        if (found == byKind.end()) {
            context.Err() << "ivractl: no " << wanted << " is present\n";
            return kExitFailed;
        }
        picked = &found->second;
    } else if (byKind.empty()) {
        context.Err() << "ivractl: no supported device is present\n";
        return kExitFailed;
    } else if (byKind.size() > 1) {
        std::string kinds;
        for (const auto& [name, collection] : byKind) kinds += (kinds.empty() ? "" : ", ") + name;
        return UsageError(context, "device snapshot: several devices are present (" + kinds + "); pick one with --kind",
                          deviceVerbs);
    } else {
        picked = &byKind.begin()->second;
    }

    // The sound system is asked only for a kind with sound: finding it may
    // mean talking to a sound server.
    const std::optional<SnapshotPlan> plan = SnapshotPlanFor(picked->slotKind);
    IAudioPropertyBackend* audio = plan && plan->audio ? context.AudioBackend() : nullptr;
    const DeviceSnapshot snapshot =
        ReadDeviceSnapshot(*context.Backend(), picked->entry, picked->slotKind, picked->kindName, audio);
    for (const SnapshotFailure& failure : snapshot.failures) {
        if (failure.part != SnapshotPart::kOpen) continue;
        // Nothing was read: there is no file to write.
        if (snapshot.openError != HidOpenError::kNone) {
            context.Err() << "ivractl: " << OpenFailureText(picked->entry.path, snapshot.openError) << "\n";
        } else {
            context.Err() << "ivractl: snapshot: " << picked->entry.path << ": " << failure.reason << "\n";
        }
        return kExitFailed;
    }
    context.Out() << sim::SimDeviceFileText(FileContentsOf(snapshot, UtcNow())) << std::flush;
    if (!context.Out()) {
        // A full disk or a closed pipe: the user has no file, whatever was read.
        context.Err() << "ivractl: snapshot: the device file could not be written to the output\n";
        return kExitFailed;
    }
    for (const SnapshotFailure& failure : snapshot.failures) {
        context.Err() << "ivractl: snapshot: " << SnapshotPartName(failure.part)
                      << " could not be read: " << failure.reason << "; the file has the rest\n";
    }
    return snapshot.Complete() ? kExitDone : kExitFailed;
}

}  // namespace ivra::cli
