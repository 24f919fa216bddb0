// The profile switcher's hands where there is no window (ivractl, tests):
// selects a kind's profile in its store, as "profile select" does, makes it
// the current profile of the kind's device objects and applies it to each
// that is present and synchronised. A device still connecting takes the
// profile from its binding when it synchronises: applying before would find
// parts it has not read yet. Discovery's observer (or whoever is) passes
// OnSynchronised on.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "models/profile/ProfileStore.h"
#include "services/DeviceDiscoveryObserver.h"
#include "services/DeviceService.h"
#include "services/ProgramProfileSwitcher.h"

namespace ivra {

class StoreProfileActivator final : public IProfileActivator, public IDeviceDiscoveryObserver {
public:
    // `devices` gives the kinds' stores and the device pages (it may have
    // no pages: then only the files change). Owner thread only.
    explicit StoreProfileActivator(DeviceService& devices);
    ~StoreProfileActivator() override;

    bool ActivateProfile(const std::string& kindName, const std::string& profileId, std::string& error) override;
    std::string SelectedProfileId(const std::string& kindName) const override;

    // The entry's device has synchronised (owner thread).
    void OnSynchronised(const DeviceScheduler& entry) override;

    // The kind's store with the list read again (null with the reason in
    // `error` when the folder or the list cannot be had).
    ProfileStore* StoreOf(const std::string& kindName, std::string& error) const;

private:
    DeviceService& devices_;
    mutable std::map<std::string, std::unique_ptr<ProfileStore>> stores_;
    std::set<const KestrelUSBDevice*> synchronised_;
};

}  // namespace ivra
