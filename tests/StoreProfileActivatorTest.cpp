// The headless activator: selects by id in the kind's store, binds the
// device to the profile, and applies it only to a device that is there and
// synchronised (one still connecting takes the bound profile itself).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimKeyboardCatalogue.h"
#include "TemporaryFolder.h"
#include "base/UiLoop.h"
#include "services/DeviceScheduler.h"
#include "services/DeviceService.h"
#include "services/StoreProfileActivator.h"

namespace ivra {
namespace {

// Members are built in declaration order: the loop uses the clock, the service uses the catalogue
// and the backend, and the activator uses the service. That order must be kept.
class StoreProfileActivatorTest : public ::testing::Test {
protected:
    // Timeouts expire at once. Profiles for "keyboard" are prepared, a second profile is added,
    // index 0 is selected and both ids are stored, all before the devices are built with the
    // activator.
    StoreProfileActivatorTest() : catalogue_(testing::KeyboardCatalogue()), service_(catalogue_, &backend_) {
        backend_.SetInstantTimeouts(true);
        service_.SetDataRoots(dataRoot_.Path(), IVRA_SOURCE_DIR);
        const ProfileResult prepared = service_.PrepareProfiles("keyboard");
        EXPECT_TRUE(prepared.Ready()) << prepared.reason;
        ProfileStore store(prepared.setup);
        EXPECT_TRUE(store.LoadProfileList());
        EXPECT_TRUE(store.AddProfile());
        EXPECT_TRUE(store.SelectProfile(0));
        firstId_ = store.ListRoot().IdAt(0);
        secondId_ = store.ListRoot().IdAt(1);
        EXPECT_TRUE(service_.BuildDevices(loop_, loop_, &activator_, {}, clock_));
        service_.SetLightControlFlags(false);
    }
    ~StoreProfileActivatorTest() override { service_.SetObserver(nullptr); }

    KestrelUSBDevice& Keyboard() { return *service_.Pages().at(0).device; }
    // A scan must complete, then the loop runs what the scan queued.
    void Pass() {
        ASSERT_EQ(service_.ScanOnce(), ScanPassResult::kDone);
        loop_.Pump();
    }
    // Activates `id` and gives the frames the keyboard received meanwhile.
    uint64_t FramesOfActivating(const std::string& id) {
        // Frames counted by the simulated firmware; the difference is what this activation sent.
        // Selection and binding are checked even when no frame is sent.
        const uint64_t before = keyboard_->Firmware().Counters().framesReceived;
        std::string error;
        EXPECT_TRUE(activator_.ActivateProfile("keyboard", id, error)) << error;
        EXPECT_EQ(activator_.SelectedProfileId("keyboard"), id);
        EXPECT_EQ(Keyboard().Binding().CurrentProfileId(), id);
        return keyboard_->Firmware().Counters().framesReceived - before;
    }

    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_;
    sim::TemporaryFolder dataRoot_{"ivra-activator"};
    DeviceService service_;
    StoreProfileActivator activator_{service_};
    std::shared_ptr<sim::SimKeyboard> keyboard_ = std::make_shared<sim::SimKeyboard>();
    std::string firstId_;
    std::string secondId_;
};

TEST_F(StoreProfileActivatorTest, AppliesOnlyToASynchronisedKeyboard) {
    EXPECT_EQ(activator_.SelectedProfileId("keyboard"), firstId_);
    EXPECT_EQ(FramesOfActivating(secondId_), 0u) << "no keyboard: the files and the binding only";

    backend_.Plug(keyboard_);
    Pass();
    ASSERT_NE(DeviceService::CommandPathOf(Keyboard()), CommandPath::kClosed);
    // Plugged and scanned but not yet synchronised: the binding changes but no frames are sent.
    EXPECT_EQ(FramesOfActivating(firstId_), 0u) << "still connecting: it takes the bound profile when it synchronises";

    // Advancing past the connect delay lets the keyboard synchronise, so the next activation sends
    // frames.
    clock_.Advance(entry_delay::kConnectMs);
    loop_.Pump();
    EXPECT_GT(FramesOfActivating(secondId_), 0u) << "synchronised: applied";

    // Once unplugged, activation again changes only the files and the binding.
    backend_.Unplug(backend_.IdOf(*keyboard_));
    Pass();
    EXPECT_EQ(FramesOfActivating(firstId_), 0u);
}

TEST_F(StoreProfileActivatorTest, RefusesAProfileThatIsGone) {
    std::string error;
    EXPECT_FALSE(activator_.ActivateProfile("keyboard", "{no-such-profile}", error));
    EXPECT_NE(error.find("no longer in the list"), std::string::npos) << error;
    // A refused id leaves the earlier selection in place.
    EXPECT_EQ(activator_.SelectedProfileId("keyboard"), firstId_);
}

}  // namespace
}  // namespace ivra
