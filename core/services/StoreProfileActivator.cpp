/*
 * Turns a kind name and a profile id into a selected profile. StoreOf keeps one ProfileStore per
 * kind, built on first use from the device service's profile setup and re-read on each later use.
 * ActivateProfile selects the profile in that store, stamps the new current id on every device of
 * the kind, and applies it only to devices that OnSynchronised has recorded. The synchronised set
 * is keyed by device address and drops a device when its command path is found closed.
 */
#include "services/StoreProfileActivator.h"

#include "services/DeviceScheduler.h"

namespace ivra {

StoreProfileActivator::StoreProfileActivator(DeviceService& devices) : devices_(devices) {}

StoreProfileActivator::~StoreProfileActivator() = default;

ProfileStore* StoreProfileActivator::StoreOf(const std::string& kindName, std::string& error) const {
    auto found = stores_.find(kindName);
    if (found == stores_.end()) {
        // A kind whose store cannot be built is not cached, so the next call starts again from
        // scratch.
        const ProfileResult prepared = devices_.PrepareProfiles(kindName);
        if (!prepared.Ready()) {
            error = prepared.reason;
            return nullptr;
        }
        auto store = std::make_unique<ProfileStore>(prepared.setup);
        const ProfileStoreResult loaded = store->LoadProfileList();
        // Notices from loading or reloading are taken and dropped; only the result decides.
        store->TakeNotices();
        if (!loaded) {
            error = loaded.reason;
            return nullptr;
        }
        return stores_.emplace(kindName, std::move(store)).first->second.get();
    }
    // Another program (the window, ivractl) may have changed the list since.
    const ProfileStoreResult reloaded = found->second->ReloadList();
    found->second->TakeNotices();
    if (!reloaded) {
        error = reloaded.reason;
        return nullptr;
    }
    return found->second.get();
}

bool StoreProfileActivator::ActivateProfile(const std::string& kindName, const std::string& profileId,
                                            std::string& error) {
    ProfileStore* store = StoreOf(kindName, error);
    if (store == nullptr) return false;
    const ProfileList& list = store->ListRoot();
    int index = -1;
    for (size_t i = 0; i < list.Count(); ++i) {
        // With duplicate ids, the last one in the list wins.
        if (list.IdAt(i) == profileId) index = static_cast<int>(i);
    }
    if (index < 0) {
        error = "the " + kindName + " profile " + profileId + " is no longer in the list";
        return false;
    }
    if (const ProfileStoreResult selected = store->SelectProfile(index); !selected) {
        error = selected.reason;
        return false;
    }
    for (const DeviceDiscovery::Page& page : devices_.Pages()) {
        KestrelUSBDevice& device = *page.device;
        if (device.Description().kindName != kindName) continue;
        // Every device of the kind gets the id, including one not yet synchronised, which reads it
        // from its binding later.
        device.Binding().SetCurrentProfileId(store->CurrentProfileId());
        if (DeviceService::CommandPathOf(device) == CommandPath::kClosed) {
            synchronised_.erase(&device);  // it synchronises again when it comes back
            continue;
        }
        if (synchronised_.count(&device) == 0) continue;
        const ApplyResult applied = DeviceService::ApplyProfile(device, ProfileApply::kSelect);
        // The first device that fails ends the loop; later devices of the kind are not visited,
        // though the selection in the store stays made.
        if (!applied.AllWritten()) {
            error = "the profile was selected but not applied to the " + kindName + ": " + applied.Describe();
            return false;
        }
    }
    return true;
}

void StoreProfileActivator::OnSynchronised(const DeviceScheduler& entry) {
    synchronised_.insert(&entry.Device());
}

std::string StoreProfileActivator::SelectedProfileId(const std::string& kindName) const {
    std::string error;
    const ProfileStore* store = StoreOf(kindName, error);
    // Failures give an empty id, and their reason is dropped.
    if (store == nullptr) return {};
    const int selected = store->ListSelection();
    if (selected < 0) return {};
    return store->ListRoot().IdAt(static_cast<size_t>(selected));
}

}  // namespace ivra
