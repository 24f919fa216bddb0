/*
 * Picks the device object an ivractl verb should work on and connects it, with this session as the
 * discovery observer. Prepare runs Pick once: it builds a DeviceService over the context's HID
 * backend, keeps the pages of the wanted kind that have the needed part, and orders them by the
 * registry. It then prefers a candidate whose option row, or else whose kind, PresentKinds reports
 * as plugged in. Connect and ConnectAllWithLights load each device's profile, start the owner loop
 * thread and discovery, and block on synced_. They wake when OnSynchronised has emptied awaited_,
 * when OnAccessDenied has set denied_, or when time runs out; mutex_ guards both.
 */
#include "DeviceSession.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "OpenFailureText.h"
#include "models/profile/DataLocations.h"
#include "services/KindRegistry.h"
#include "services/DeviceScheduler.h"

namespace ivra::cli {
namespace {

// Where a kind stands in the registry's order; kinds it does not know last.
size_t RegistryOrder(const std::string& kindName) {
    const std::span<const KindTraits> kinds = AllKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].name == kindName) return i;
    }
    // Unknown names get one past the last index, so sorting by this value puts them after every
    // known kind.
    return kinds.size();
}

// Joins names for messages: {"A", "B", "C"} gives "A, B or C", {"A"} gives "A", and an empty list
// gives "".
std::string OrList(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // Only the last name is preceded by " or ". With three names, i = 1 adds ", " and i = 2
        // adds " or ".
        if (i != 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

const char* NeededPartName(NeededPart part) {
    switch (part) {
        case NeededPart::kAny: return "";
        case NeededPart::kLighting: return "lights";
        case NeededPart::kKeys: return "keys";
        case NeededPart::kMacros: return "macros";
        case NeededPart::kSettings: return "settings";
        case NeededPart::kDpi: return "DPI stages";
        case NeededPart::kRecoil: return "recoil patterns";
        case NeededPart::kPower: return "power status";
        case NeededPart::kAudio: return "sound settings";
    }
    // Reached only for a value outside the enumerators; the empty text then matches kAny's.
    return "";
}

// Fills the callers' sets without clearing them, and sets error only when it returns false.
bool PresentKinds(CommandContext& context, std::set<std::string>& kinds, std::string& error,
                  std::set<int>* optionRows) {
    IHidBackend* backend = context.Backend();
    if (backend == nullptr) {
        error = "no device backend";
        return false;
    }
    std::vector<HidInterfaceEntry> entries;
    if (!backend->Enumerate(entries)) {
        error = "the HID devices could not be listed";
        return false;
    }
    const DeviceCatalogue& catalogue = context.Catalogue();
    for (const HidInterfaceEntry& entry : entries) {
        // Each listed interface is mapped to its slot row and then to an option row; nothing is
        // opened.
        const int row = SlotRowOf(catalogue, entry);
        const int option = catalogue.OptionRowForSlot(row);
        // A negative option row means the catalogue serves no kind through this interface, so it
        // is skipped.
        if (option < 0) continue;
        kinds.insert(catalogue.Options()[static_cast<size_t>(option)].kindName);
        // Several interfaces of one product give the same option row, which the set keeps once.
        if (optionRows != nullptr) optionRows->insert(option);
    }
    return true;
}

DeviceSession::DeviceSession(CommandContext& context, NeededPart part, std::string kindName)
    : context_(context), part_(part), kindName_(std::move(kindName)) {
    // With neither an argument nor --kind, kindName_ stays empty and Pick considers every kind.
    if (kindName_.empty()) kindName_ = context_.Options().kind;
}

DeviceSession::~DeviceSession() {
    if (service_) service_->StopDiscovery();
    // The loop thread runs the discovery's callbacks, which read the
    // observer: it ends before the observer goes.
    if (loopThread_.joinable()) {
        loopThread_.request_stop();
        loopThread_.join();
    }
    // The observer is detached only after the join, so no callback still queued on the loop can
    // reach this session.
    if (service_) service_->SetObserver(nullptr);
    // Reset here rather than left to member destruction, so the service goes while loop_, which
    // BuildDevices was given, still exists.
    service_.reset();
}

// A part counts as present when the device's accessor for it returns non-null; kAny accepts every
// device.
bool DeviceSession::HasPart(const KestrelUSBDevice& device) const {
    switch (part_) {
        case NeededPart::kAny: return true;
        case NeededPart::kLighting: return device.Lighting() != nullptr;
        case NeededPart::kKeys: return device.Keys() != nullptr;
        case NeededPart::kMacros: return device.Macros() != nullptr;
        case NeededPart::kSettings: return device.Settings() != nullptr;
        case NeededPart::kDpi: return device.Dpi() != nullptr;
        case NeededPart::kRecoil: return device.Recoil() != nullptr;
        case NeededPart::kPower: return device.Power() != nullptr;
        case NeededPart::kAudio: return device.Audio() != nullptr;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

// Reads service_, so it is valid only after Pick has built the service.
std::string DeviceSession::KindsWithPart() const {
    std::vector<std::string> names;
    for (const DeviceDiscovery::Page& page : service_->Pages()) {
        const std::string& name = page.device->Description().kindName;
        // Several pages can share a kind (one per product), so each name is added once, found by
        // linear search.
        if (HasPart(*page.device) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    // With a stable sort, kinds of equal rank, such as two kinds the registry does not know, keep
    // their page order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return RegistryOrder(a) < RegistryOrder(b); });
    return OrList(names);
}

// Memoised. A second call returns the first call's error and does not rebuild the service, even
// when the first call failed.
bool DeviceSession::Prepare(std::string& error) {
    if (prepared_) {
        error = prepareError_;
        // device_ is set only on Pick's successful path, so it stands for the earlier result.
        return device_ != nullptr;
    }
    prepared_ = true;
    const bool picked = Pick(prepareError_);
    error = prepareError_;
    return picked;
}

bool DeviceSession::Pick(std::string& error) {
    IHidBackend* backend = context_.Backend();
    if (backend == nullptr) {
        error = "no device backend";
        return false;
    }
    // The default data comes from the program folder, so without it there is nothing to build the
    // devices from.
    const std::filesystem::path programFolder = ProgramFolder();
    if (programFolder.empty()) {
        error = "the program folder with DefaultData was not found (set IVRA_HOME)";
        return false;
    }
    service_ = std::make_unique<DeviceService>(context_.Catalogue(), backend);
    service_->SetDataRoots(UserDataRoot(context_.Options().dataDir), programFolder);
    service_->SetAudioBackend(context_.AudioBackend());
    // The same loop_ is passed for both loop arguments, and this session becomes the discovery
    // observer.
    if (!service_->BuildDevices(loop_, loop_, this)) {
        error = "no device backend";
        return false;
    }
    // ivractl streams no frames unless a verb asks for it.
    service_->SetLightControlFlags(false);

    // The devices the verb may work on, the kinds in the registry's order.
    const std::string& wantedKind = kindName_;
    std::vector<KestrelUSBDevice*> candidates;
    // Records whether any page matched the wanted kind, even one without the part. This separates
    // "the kind lacks the part" from "the catalogue has no page for it".
    bool kindBuilt = false;
    for (const DeviceDiscovery::Page& page : service_->Pages()) {
        KestrelUSBDevice& device = *page.device;
        if (!wantedKind.empty() && device.Description().kindName != wantedKind) continue;
        kindBuilt = true;
        if (HasPart(device)) candidates.push_back(&device);
    }
    // Candidates of one kind keep their page order, so firstPresent below checks products in that
    // order.
    std::stable_sort(candidates.begin(), candidates.end(), [](KestrelUSBDevice* a, KestrelUSBDevice* b) {
        return RegistryOrder(a->Description().kindName) < RegistryOrder(b->Description().kindName);
    });
    std::set<std::string> present;
    if (candidates.empty()) {
        // A kind the catalogue builds no device object for is asked what it
        // has through a driver of its own, which is never connected.
        bool hasPart = false;
        // Probe only for a named kind that got no page at all; the probe driver is destroyed at
        // the end of this block.
        if (!kindBuilt && !wantedKind.empty()) {
            const KindTraits* traits = FindKindByName(wantedKind);
            if (traits != nullptr && traits->makeDriver != nullptr) {
                const DevicePtr probe = traits->makeDriver(DriverContext(*backend));
                kindBuilt = probe != nullptr;
                hasPart = probe != nullptr && HasPart(*probe);
            }
        }
        // Computed before the branches because only the "lacks the part" message uses it.
        const std::string kinds = KindsWithPart();
        if (wantedKind.empty()) {
            error = std::string("no device kind has ") + NeededPartName(part_);
        } else if (kindBuilt && !hasPart) {
            error = "--kind " + wantedKind + ": this device has no " + NeededPartName(part_) +
                    (kinds.empty() ? "" : "; this command works on a " + kinds);
        } else if (PresentKinds(context_, present, error) && present.count(wantedKind) == 0) {
            error = "no " + wantedKind + " is present";
        } else if (error.empty()) {
            // Reached when the kind, or its probe, has the part and is present, yet no page exists
            // to use.
            error = "--kind " + wantedKind + ": the catalogue has no page for this kind";
        }
        return false;
    }

    // The device of a present collection's option row (a kind may have
    // several products, each a page of its own).
    std::set<int> presentRows;
    // present is still empty here, because the empty-candidates branch has already returned.
    if (!PresentKinds(context_, present, error, &presentRows)) return false;
    // Returns the first candidate, in registry order, whose description passes the test, or
    // nullptr.
    const auto firstPresent = [&candidates](const auto& isPresent) -> KestrelUSBDevice* {
        for (KestrelUSBDevice* candidate : candidates) {
            if (isPresent(candidate->Description())) return candidate;
        }
        return nullptr;
    };
    // The preference has three tiers: a candidate whose exact product (option row) is plugged in,
    // then one of a present kind, then the first candidate. If one kind has pages at rows 3 and 5
    // and only row 5 is plugged in, row 5's page wins.
    device_ = firstPresent([&](const DeviceDescription& d) { return presentRows.count(d.optionRow) != 0; });
    if (device_ == nullptr) {
        device_ = firstPresent([&](const DeviceDescription& d) { return present.count(d.kindName) != 0; });
    }
    if (device_ == nullptr) device_ = candidates.front();
    deviceName_ = device_->Description().kindName;
    // Prepare still succeeds for an absent device, so its capabilities can check arguments;
    // Connect reports absent_.
    if (present.count(deviceName_) == 0) absent_ = "no " + deviceName_ + " is present";
    return true;
}

bool DeviceSession::Connect(std::string& error, uint32_t timeoutMs) {
    if (!Prepare(error)) return false;
    if (!absent_.empty()) {
        error = absent_;
        return false;
    }
    // The braced list makes a one-element vector.
    return ConnectDevices({device_}, error, timeoutMs);
}

bool DeviceSession::ConnectAllWithLights(std::string& error, uint32_t timeoutMs) {
    if (!Prepare(error)) return false;
    if (!absent_.empty()) {
        error = absent_;
        return false;
    }
    std::set<std::string> present;
    std::set<int> presentRows;
    // Enumerated again because Pick's sets were local; the devices chosen are those with lighting
    // whose option row is plugged in.
    if (!PresentKinds(context_, present, error, &presentRows)) return false;
    std::vector<KestrelUSBDevice*> devices;
    for (const DeviceDiscovery::Page& page : service_->Pages()) {
        if (page.device->Lighting() != nullptr && presentRows.count(page.optionRow) != 0) {
            devices.push_back(page.device.get());
        }
    }
    return ConnectDevices(devices, error, timeoutMs);
}

bool DeviceSession::ConnectDevices(const std::vector<KestrelUSBDevice*>& devices, std::string& error,
                                   uint32_t timeoutMs) {
    for (KestrelUSBDevice* device : devices) {
        std::vector<std::string> notices;
        // Profiles are loaded before anything is awaited or started. The first failure returns
        // with no loop thread running and awaited_ untouched.
        const ProfileResult loaded = service_->LoadCurrentProfile(*device, notices);
        // Each notice is printed to the error stream with the program's prefix, even when loading
        // fails.
        for (const std::string& notice : notices) context_.Err() << "ivractl: " << notice << "\n";
        if (!loaded.Ready()) {
            error = loaded.reason;
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // awaited_ is filled before discovery starts, so an OnSynchronised that comes early still
        // finds its device.
        awaited_.insert(devices.begin(), devices.end());
    }
    // The loop thread starts before discovery so callbacks posted to loop_ are run; the destructor
    // stops and joins it.
    loopThread_ = std::jthread([this](std::stop_token stop) { loop_.Run(stop); });
    if (!service_->StartDiscovery()) {
        error = "the device scan could not be started";
        return false;
    }

    std::unique_lock<std::mutex> lock(mutex_);
    // The wait ends on full synchronisation or on a denial; wait_for returns false only when the
    // time runs out with neither.
    if (!synced_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return awaited_.empty() || !denied_.empty(); })) {
        std::string names;
        for (const KestrelUSBDevice* device : awaited_) {
            // Names every device still awaited, e.g. "no A, B was found and synchronised within
            // 5000 ms".
            names += (names.empty() ? "" : ", ") + device->Description().kindName;
        }
        error = "no " + names + " was found and synchronised within " + std::to_string(timeoutMs) + " ms";
        return false;
    }
    // A denial fails the connection even if every device also synchronised.
    if (!denied_.empty()) {
        error = denied_;
        return false;
    }
    // Set only on full success, so Connected() stays empty after any failure.
    connected_ = devices;
    return true;
}

void DeviceSession::OnSynchronised(const DeviceScheduler& entry) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Devices not awaited (other pages, or ones already synchronised) return without waking
        // the waiter.
        if (awaited_.erase(&entry.Device()) == 0) return;
    }
    // Notified after the lock is released, so the woken waiter can take mutex_ at once.
    synced_.notify_all();
}

void DeviceSession::OnAccessDenied(const DeviceSlot& candidate) {
    // The candidate is named by its path's markers; its rows in the slot
    // table say which kind it would serve.
    const DeviceCatalogue& catalogue = context_.Catalogue();
    bool wanted = false;
    // A candidate can match several slot rows; the denial counts if any of them maps to the picked
    // device's kind.
    for (size_t row = 0; row < catalogue.Slots().size(); ++row) {
        const DeviceSlot& slot = catalogue.Slots()[row];
        if (slot.vendorId != candidate.vendorId || slot.productId != candidate.productId ||
            slot.interfaceNumber != candidate.interfaceNumber || slot.collectionNumber != candidate.collectionNumber) {
            continue;
        }
        const int option = catalogue.OptionRowForSlot(static_cast<int>(row));
        if (option < 0) continue;
        wanted = wanted || catalogue.Options()[static_cast<size_t>(option)].kindName == deviceName_;
    }
    // Denials for other kinds are ignored, so an unrelated device the user may not open does not
    // end the connection.
    if (!wanted) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first denial is kept; later ones for the same kind do not replace its text.
        if (denied_.empty()) denied_ = OpenFailureText(candidate.path, HidOpenError::kPermissionDenied);
    }
    synced_.notify_all();
}

void DeviceSession::OnOwner(const std::function<void()>& task) {
    // The token comes from a stop_source that nothing ever stops, so the task is never cancelled
    // before it runs.
    std::stop_source never;
    loop_.Send(task, never.get_token());
}

}  // namespace ivra::cli
