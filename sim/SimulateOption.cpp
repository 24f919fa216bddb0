#include "SimulateOption.h"

#include <map>
#include <set>
#include <vector>

#include "discovery/CatalogueFile.h"
#include "discovery/DeviceCatalogue.h"
#include "SimDevice.h"
#include "SimHidBackend.h"
#include "SimulatedKinds.h"

namespace ivra::sim {

namespace {

// The entries of the option, split at commas; false on an empty one.
bool SplitEntries(const std::string& option, std::vector<std::string>& entries, std::string& error) {
    size_t start = 0;
    while (true) {
        const size_t comma = option.find(',', start);
        const std::string entry = option.substr(start, comma - start);
        if (entry.empty()) {
            error = "--simulate: empty entry in \"" + option + "\"";
            return false;
        }
        entries.push_back(entry);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// The kind row an entry names and its file; false with the reason.
bool ParseEntry(const std::string& entry, const SimulatedKind*& row, std::string& kind, std::string& file,
                std::string& error) {
    const size_t colon = entry.find(':');
    kind = entry.substr(0, colon);
    const bool hasFile = colon != std::string::npos;
    file = hasFile ? entry.substr(colon + 1) : std::string();
    if (kind.empty()) {
        error = "--simulate: empty device kind in \"" + entry + "\"";
        return false;
    }
    if (hasFile && file.empty()) {
        error = "--simulate: missing file name after \"" + kind + ":\"";
        return false;
    }
    row = FindSimulatedKind(kind);
    if (row == nullptr) {
        error = "--simulate: unknown device kind \"" + kind + "\" (known: " + SimulatedKindNamesText() + ")";
        return false;
    }
    if (row->make == nullptr) {
        error = "--simulate: no simulated device for kind \"" + kind + "\" yet";
        return false;
    }
    return true;
}

bool BuildOne(const std::string& entry, std::shared_ptr<SimDevice>& device, std::string& error) {
    const SimulatedKind* row = nullptr;
    std::string kind;
    std::string file;
    if (!ParseEntry(entry, row, kind, file, error)) return false;
    std::shared_ptr<SimDevice> built = row->make(file, error);
    if (!built) {
        error = "--simulate " + kind + ": " + error;
        return false;
    }
    device = std::move(built);
    return true;
}

// The rows of `document` that `base` does not hold yet. A user's catalogue
// file may name the simulated device itself: a slot row whose collection a
// row of `base` serves, or an option row for a device `base` has a page
// for, is left out (the user's row is the one used), and a kept row's
// partner that names a left-out row names the row of `base` instead. False,
// with the reason, when the document is refused.
bool RowsNotInBase(const DeviceCatalogue& base, const Json::Value& document, Json::Value& out, std::string& why) {
    // The rows on their own, for their identities: partners may name rows
    // of `base`, so they are read when the kept rows are appended.
    Json::Value alone = document;
    for (Json::Value& slot : alone["slots"]) slot.removeMember("partner");
    const DeviceCatalogue empty({}, {}, {}, {});
    DeviceCatalogue parsed = empty;
    if (!AppendCatalogueRows(empty, alone, parsed, why)) return false;

    std::map<std::string, std::string> renamed;  // a left-out row's name -> the base row's name
    std::vector<bool> keepSlot;
    for (const DeviceSlot& slot : parsed.Slots()) {
        const int served = base.FindSlotRowByUsage(slot.vendorId, slot.productId, slot.collectionNumber,
                                                   slot.interfaceNumber, slot.usagePage, slot.usage);
        keepSlot.push_back(served < 0);
        if (served >= 0) renamed[slot.name] = base.Slots()[static_cast<size_t>(served)].name;
    }
    out = document;
    Json::Value slots(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < document["slots"].size(); ++i) {
        if (!keepSlot.at(i)) continue;
        Json::Value row = document["slots"][i];
        const auto found = renamed.find(row.get("partner", "").asString());
        if (found != renamed.end()) {
            if (found->second.empty()) {
                row.removeMember("partner");  // the base row has no name to pair with
            } else {
                row["partner"] = found->second;
            }
        }
        slots.append(row);
    }
    out["slots"] = slots;
    Json::Value options(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < document["options"].size(); ++i) {
        const DeviceOptionRow& option = parsed.Options().at(i);
        if (base.FindOptionRow(option.vendorId, option.productId, option.kind, option.variant) < 0) {
            options.append(document["options"][i]);
        }
    }
    out["options"] = options;
    return true;
}

}  // namespace

bool BuildSimulatedDevices(const std::string& option, std::vector<std::shared_ptr<SimDevice>>& devices,
                           std::string& error) {
    devices.clear();
    std::vector<std::string> entries;
    if (!SplitEntries(option, entries, error)) return false;
    std::vector<std::shared_ptr<SimDevice>> built;
    for (const std::string& entry : entries) {
        std::shared_ptr<SimDevice> device;
        if (!BuildOne(entry, device, error)) return false;
        built.push_back(std::move(device));
    }
    devices = std::move(built);
    error.clear();
    return true;
}

bool PlugSimulatedDevices(const std::string& option, SimHidBackend& backend, std::string& error) {
    std::vector<std::shared_ptr<SimDevice>> devices;
    if (!BuildSimulatedDevices(option, devices, error)) return false;
    for (auto& device : devices) {
        if (backend.Plug(device) == kNoSimDevice) {
            error = std::string("--simulate: could not plug the ") + device->Kind();
            return false;
        }
    }
    return true;
}

bool CatalogueForSimulatedDevices(const std::string& option, const DeviceCatalogue& base, DeviceCatalogue& out,
                                  std::string& error) {
    std::vector<std::string> entries;
    if (!SplitEntries(option, entries, error)) return false;
    DeviceCatalogue catalogue = base;
    // Kinds may share a document (a device and its receiver): each is added
    // once.
    std::set<const char*> added;
    for (const std::string& entry : entries) {
        const SimulatedKind* row = nullptr;
        std::string kind;
        std::string file;
        if (!ParseEntry(entry, row, kind, file, error)) return false;
        if (row->catalogueRows == nullptr || !added.insert(row->catalogueRows).second) continue;
        std::string why;
        const Json::Value document = ParseCatalogueText(row->catalogueRows, why);
        Json::Value rows;
        if (document.isNull() || !RowsNotInBase(catalogue, document, rows, why) ||
            !AppendCatalogueRows(catalogue, rows, catalogue, why)) {
            error = "--simulate " + kind + ": its catalogue rows are refused: " + why;
            return false;
        }
    }
    out = std::move(catalogue);
    error.clear();
    return true;
}

}  // namespace ivra::sim
