#include "SimulateOption.h"

#include <set>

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
    std::set<const SimulatedKind*> added;
    for (const std::string& entry : entries) {
        const SimulatedKind* row = nullptr;
        std::string kind;
        std::string file;
        if (!ParseEntry(entry, row, kind, file, error)) return false;
        if (row->catalogueRows == nullptr || !added.insert(row).second) continue;
        std::string why;
        const Json::Value rows = ParseCatalogueText(row->catalogueRows, why);
        if (rows.isNull() || !AppendCatalogueRows(catalogue, rows, catalogue, why)) {
            error = "--simulate " + kind + ": its catalogue rows are refused: " + why;
            return false;
        }
    }
    out = std::move(catalogue);
    error.clear();
    return true;
}

}  // namespace ivra::sim
