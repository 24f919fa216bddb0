// The simulated keyboard as the switcher reaches it outside the window:
// discovery on a running owner loop, its profiles in a store ("profile1"
// selected, "profile2" linked to the names given), the headless activator
// (counted and timed) and the switcher, for the watch tests that run in
// real time.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimKeyboardCatalogue.h"
#include "TemporaryFolder.h"
#include "base/UiLoop.h"
#include "services/DeviceService.h"
#include "services/ProgramProfileSwitcher.h"
#include "services/StoreProfileActivator.h"

namespace ivra::testing {

// Serves both as the discovery observer handed to BuildDevices and as the activator handed to the
// switcher. Activations pass through to the StoreProfileActivator, and each one, failed or not, is
// recorded with its finish time under mutex_.
class FollowingKeyboard final : public IDeviceDiscoveryObserver, public IProfileActivator {
public:
    using Clock = std::chrono::steady_clock;
    struct Activation {
        std::string profileId;
        Clock::time_point done;  // when the profile was selected and applied
        bool ok = false;
    };

    // Order matters here. The profiles must exist before devices are built and the current profile
    // is loaded: the added one at index 1 linked to each name, and index 0 selected. The keyboard
    // is plugged before the loop thread and discovery start, and the constructor returns only
    // after OnSynchronised has run.
    explicit FollowingKeyboard(const std::vector<std::string>& linkedNames)
        : catalogue_(KeyboardCatalogue()), service_(catalogue_, &backend_), activator_(service_) {
        service_.SetDataRoots(dataRoot_.Path(), IVRA_SOURCE_DIR);
        const ProfileResult prepared = service_.PrepareProfiles("keyboard");
        EXPECT_TRUE(prepared.Ready()) << prepared.reason;
        ProfileStore store(prepared.setup);
        EXPECT_TRUE(store.LoadProfileList());
        EXPECT_TRUE(store.AddProfile());
        for (const std::string& name : linkedNames) EXPECT_TRUE(store.LinkProgram(1, name));
        EXPECT_TRUE(store.SelectProfile(0));
        firstId_ = store.ListRoot().IdAt(0);
        linkedId_ = store.ListRoot().IdAt(1);

        // loop_ serves as both loops the service takes, and this object is the observer.
        EXPECT_TRUE(service_.BuildDevices(loop_, loop_, this));
        service_.SetLightControlFlags(false);
        std::vector<std::string> notices;
        EXPECT_TRUE(service_.LoadCurrentProfile(Keyboard(), notices).Ready());
        switcher_ = std::make_unique<ProgramProfileSwitcher>(*this, loop_, loop_);
        switcher_->SetProfileList("keyboard", store.ListRoot());

        backend_.Plug(keyboard_);
        // The loop runs on its own thread until the destructor requests the jthread's stop.
        loopThread_ = std::jthread([this](std::stop_token stop) { loop_.Run(stop); });
        EXPECT_TRUE(service_.StartDiscovery());
        EXPECT_TRUE(Eventually([this] { return synchronised_.load(); })) << "the keyboard did not connect";
    }
    // Discovery stops before the loop thread is stopped and joined, so no loop work is running
    // when the switcher is destroyed and the observer cleared.
    ~FollowingKeyboard() override {
        service_.StopDiscovery();
        loopThread_.request_stop();
        loopThread_.join();
        switcher_.reset();
        service_.SetObserver(nullptr);
    }

    ProgramProfileSwitcher& Switcher() { return *switcher_; }
    const std::string& FirstId() const { return firstId_; }
    const std::string& LinkedId() const { return linkedId_; }
    uint64_t FramesReceived() const { return keyboard_->Firmware().Counters().framesReceived; }
    // Returns a copy taken under mutex_, so callers never read the vector while ActivateProfile
    // appends to it.
    std::vector<Activation> Activations() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return activations_;
    }
    std::vector<std::string> ActivatedIds() const {
        std::vector<std::string> ids;
        for (const Activation& activation : Activations()) ids.push_back(activation.profileId);
        return ids;
    }
    // Waits until `count` activations were made.
    bool AwaitActivations(size_t count) const {
        return Eventually([&] { return Activations().size() >= count; });
    }
    // The frames one selection's apply sends, applied on the owner thread now.
    uint64_t FramesOfOneApply() {
        // Counts the firmware's received frames before and after a Send on the owner loop; applied
        // is read only after Send returns.
        const uint64_t before = FramesReceived();
        // This stop source is never asked to stop, so its token never cancels the Send.
        std::stop_source never;
        ApplyResult applied;
        loop_.Send([&] { applied = DeviceService::ApplyProfile(Keyboard(), ProfileApply::kSelect); },
                   never.get_token());
        EXPECT_TRUE(applied.AllWritten()) << applied.Describe();
        return FramesReceived() - before;
    }
    // The keyboard's current profile, read on the owner thread.
    std::string BoundProfileId() {
        std::string id;
        std::stop_source never;
        loop_.Send([&] { id = Keyboard().Binding().CurrentProfileId(); }, never.get_token());
        return id;
    }

    // IProfileActivator: the store's, counted and timed.
    bool ActivateProfile(const std::string& kindName, const std::string& profileId, std::string& error) override {
        const bool ok = activator_.ActivateProfile(kindName, profileId, error);
        EXPECT_TRUE(ok) << error;
        std::lock_guard<std::mutex> lock(mutex_);
        // The time is taken after the store activator returns, so done marks the end of both
        // selection and apply.
        activations_.push_back({profileId, Clock::now(), ok});
        return ok;
    }
    std::string SelectedProfileId(const std::string& kindName) const override {
        return activator_.SelectedProfileId(kindName);
    }

    void OnSynchronised(const DeviceScheduler& entry) override {
        // The call is forwarded before the flag is set, so the constructor's wait ends only after
        // the store activator has seen the entry.
        activator_.OnSynchronised(entry);
        synchronised_ = true;
    }

private:
    // Gives the first page's device; at(0) throws if no pages were built.
    KestrelUSBDevice& Keyboard() { return *service_.Pages().at(0).device; }

    // Declaration order is initialisation order: loop_, backend_ and catalogue_ come before
    // service_, which is built from catalogue_ and backend_, and activator_ follows service_.
    sim::TemporaryFolder dataRoot_{"ivra-follow"};
    UiLoop loop_;
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_;
    DeviceService service_;
    StoreProfileActivator activator_;
    std::shared_ptr<sim::SimKeyboard> keyboard_ = std::make_shared<sim::SimKeyboard>();
    std::unique_ptr<ProgramProfileSwitcher> switcher_;
    std::jthread loopThread_;
    std::atomic<bool> synchronised_{false};
    std::string firstId_;
    std::string linkedId_;
    mutable std::mutex mutex_;
    std::vector<Activation> activations_;
};

}  // namespace ivra::testing
