// The device service as the front ends use it: discovery opening and
// switching the command path, the one-shot information block read, its
// failures as typed results, the current profile of a kind and the light
// control flags; against the simulated keyboard and receiver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimKeyboardCatalogue.h"
#include "SimReceiver.h"
#include "TemporaryFolder.h"
#include "base/UiLoop.h"
#include "models/profile/ProfileStore.h"
#include "drivers/HeadlessDeviceView.h"
#include "services/DeviceService.h"
#include "services/DeviceScheduler.h"

namespace ivra {
namespace {

// The information-block reads open the path the simulated backend builds from this interface and
// collection.
constexpr uint16_t kCommandInterface = 1;
constexpr uint16_t kCommandCollection = 4;

// Declaration order matters. loop_ is built on clock_, and service_ is built from catalogue_ and
// &backend_, so service_ must come after them. dataRoot_ must also exist before service_ because
// the constructor body passes its path to SetDataRoots.
class DeviceServiceTest : public ::testing::Test {
protected:
    DeviceServiceTest() : catalogue_(testing::KeyboardCatalogue()), service_(catalogue_, &backend_) {
        backend_.SetInstantTimeouts(true);
        // Profiles are kept under the temporary folder, and default data comes from the source
        // tree. The profile test expects dataRoot/keyboard and
        // IVRA_SOURCE_DIR/DefaultData/keyboard.Json from this call.
        service_.SetDataRoots(dataRoot_.Path(), IVRA_SOURCE_DIR);
    }

    // Building with a null backend returns false, as the failed-reads test shows.
    void Build() { EXPECT_TRUE(service_.BuildDevices(loop_, loop_, nullptr, {}, clock_)); }
    // A scan pass is followed by pumping the loop, so work the scan queued on the UI loop has run
    // before the command path is read. A failed ASSERT here only leaves this helper; the test goes
    // on.
    void Pass() {
        ASSERT_EQ(service_.ScanOnce(), ScanPassResult::kDone);
        loop_.Pump();
    }
    // Takes the first page's device; at(0) throws if Build has not made any pages.
    KestrelUSBDevice& Keyboard() { return *service_.Pages().at(0).device; }
    CommandPath PathNow() { return DeviceService::CommandPathOf(Keyboard()); }

    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_;
    sim::TemporaryFolder dataRoot_{"ivra-service"};
    DeviceService service_;
    std::shared_ptr<sim::SimKeyboard> keyboard_ = std::make_shared<sim::SimKeyboard>();
    // The receiver is given keyboard_, so reads through it reach the same firmware. The
    // information-block test relies on this when it expects the keyboard's block on both paths.
    std::shared_ptr<sim::SimReceiver> receiver_ = std::make_shared<sim::SimReceiver>(keyboard_);
};

// Plugging and unplugging in this order passes through every path state: none, receiver only, both
// (the cable wins), receiver again, then none.
TEST_F(DeviceServiceTest, DiscoveryOpensTheCommandPathAndSwitchesBetweenReceiverAndCable) {
    Build();
    EXPECT_EQ(PathNow(), CommandPath::kClosed);

    backend_.Plug(receiver_);
    Pass();
    EXPECT_EQ(PathNow(), CommandPath::kReceiver);
    EXPECT_TRUE(DeviceService::ThroughReceiver(Keyboard()));

    backend_.Plug(keyboard_);
    Pass();
    EXPECT_EQ(PathNow(), CommandPath::kCable) << "the cable wins while both are present";
    EXPECT_FALSE(DeviceService::ThroughReceiver(Keyboard()));

    backend_.Unplug(backend_.IdOf(*keyboard_));
    Pass();
    EXPECT_EQ(PathNow(), CommandPath::kReceiver);

    backend_.Unplug(backend_.IdOf(*receiver_));
    Pass();
    EXPECT_EQ(PathNow(), CommandPath::kClosed);
}

// The one-shot channel reads the keyboard's block over the cable and, through
// the receiver, forwarded to the keyboard; the version is the opened node's.
TEST_F(DeviceServiceTest, ReadsTheInformationBlockOnEitherPath) {
    // Each case plugs one device and reads with the slot kind for that path. The expected block is
    // the keyboard's in both cases, because the receiver forwards the read.
    const struct {
        const char* name;
        std::shared_ptr<sim::SimDevice> device;
        uint16_t slotKind;
    } cases[] = {
        {"cable", keyboard_, kind::kKeyboard},
        {"receiver", receiver_, kind::kKeyboardReceiver},
    };
    const auto expected = keyboard_->Firmware().Memory().infoBlock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend_.Plug(c.device);
        const InfoBlockReading reading =
            service_.ReadInformationBlock(backend_.CollectionPath(kCommandInterface, kCommandCollection), c.slotKind);
        EXPECT_EQ(reading.status, InfoBlockStatus::kRead);
        EXPECT_TRUE(std::equal(reading.block.begin(), reading.block.end(), expected.begin(), expected.end()));
        // The version comes from whichever device was plugged, so in the receiver case it is the
        // receiver's own attribute.
        EXPECT_EQ(reading.versionNumber, c.device->Attributes().versionNumber);
        // Unplugging at the end of each case leaves the receiver alone at the collection path in
        // the next case.
        backend_.Unplug(backend_.IdOf(*c.device));
    }
}

// The window's light-control switch goes through the driver's own
// operation, as a command-line stream does: the keyboard receives the same
// frames either way, and the program's light thread follows both.
TEST_F(DeviceServiceTest, LightControlFromTheWindowIsTheDriversOwnOperation) {
    Build();
    backend_.Plug(keyboard_);
    Pass();
    // Advancing the clock by the connect delay and pumping the loop lets the delayed connection
    // work send its frames. The first frames() call then discards them.
    clock_.Advance(entry_delay::kConnectMs);
    loop_.Pump();
    // The lambda returns the firmware's log and clears it, so each call gives only the frames sent
    // since the previous call.
    const auto frames = [this] {
        std::vector<std::vector<uint8_t>> sent;
        for (const auto& frame : keyboard_->Firmware().ReceivedFrames()) sent.emplace_back(frame.begin(), frame.end());
        keyboard_->Firmware().ClearLog();
        return sent;
    };
    frames();
    service_.ApplyLightControl(false);
    service_.ApplyLightControl(true);
    const auto fromTheWindow = frames();
    Keyboard().SetLightControl(false);
    Keyboard().SetLightControl(true);
    const auto fromTheDriver = frames();
    EXPECT_FALSE(fromTheWindow.empty()) << "light control on tells the keyboard";
    EXPECT_EQ(fromTheWindow, fromTheDriver);
    EXPECT_TRUE(Keyboard().LightControlEnabled());
}

// The power record is read while the command channel is open, marked with
// the path it came by, decoded and shown on the device's page.
TEST_F(DeviceServiceTest, ThePowerRecordReachesThePageMarkedWithItsPath) {
    Build();
    // Byte 3 is stored as 0. The 1 expected in the record at the end must therefore come from the
    // receiver path, not from memory.
    keyboard_->Firmware().ModifyMemory([](sim::SimFirmwareMemory& m) { m.power = {80, 1, 0, 0, 0, 2}; });
    KestrelUSBDevice& device = Keyboard();
    // The power status can only be checked through the headless view, so the test stops if the
    // page has another view.
    auto* view = dynamic_cast<HeadlessDeviceView*>(device.View());
    ASSERT_NE(view, nullptr);
    device.RefreshPowerStatus();  // closed: nothing is read
    EXPECT_FALSE(view->LastPowerStatus().has_value());

    backend_.Plug(receiver_);
    Pass();
    ASSERT_EQ(PathNow(), CommandPath::kReceiver);
    device.RefreshPowerStatus();
    ASSERT_TRUE(view->LastPowerStatus().has_value());
    const PowerStatus status = *view->LastPowerStatus();
    EXPECT_TRUE(status.known);
    EXPECT_EQ(status.batteryPercent, 80);
    EXPECT_EQ(status.charge, ChargeState::kCharging);
    EXPECT_EQ(status.phone, PhoneOnPad::kSamsung);
    EXPECT_TRUE(status.throughReceiver);
    EXPECT_EQ(status.record, (std::array<uint8_t, 6>{80, 1, 0, 1, 0, 2})) << "byte 3 says the receiver";
}

TEST_F(DeviceServiceTest, FailedReadsSayWhatFailed) {
    // With a null backend, the read reports kNoBackend and building devices fails.
    DeviceService withoutBackend(catalogue_, nullptr);
    EXPECT_EQ(withoutBackend.ReadInformationBlock("/dev/hidraw0", kind::kKeyboard).status, InfoBlockStatus::kNoBackend);
    EXPECT_FALSE(withoutBackend.BuildDevices(loop_, loop_, nullptr));

    // A path the backend does not know opens with kNotFound.
    const InfoBlockReading missing = service_.ReadInformationBlock("sim:nothing-here", kind::kKeyboard);
    EXPECT_EQ(missing.status, InfoBlockStatus::kOpenFailed);
    EXPECT_EQ(missing.openError, HidOpenError::kNotFound);

    // The flag is set before plugging so the open fails. Unplugging afterwards leaves the
    // collection path to the receiver alone.
    keyboard_->SetPermissionDenied(true);
    backend_.Plug(keyboard_);
    const std::string path = backend_.CollectionPath(kCommandInterface, kCommandCollection);
    const InfoBlockReading denied = service_.ReadInformationBlock(path, kind::kKeyboard);
    EXPECT_EQ(denied.status, InfoBlockStatus::kOpenFailed);
    EXPECT_EQ(denied.openError, HidOpenError::kPermissionDenied);
    backend_.Unplug(backend_.IdOf(*keyboard_));

    // A receiver whose keyboard is out of reach opens but answers no session.
    receiver_->SetLinked(false);
    backend_.Plug(receiver_);
    // An unlinked receiver opens, but its session gets no answer. The result is kCommandFailed
    // with the no-answer code, not an open error.
    const InfoBlockReading unlinked = service_.ReadInformationBlock(
        backend_.CollectionPath(kCommandInterface, kCommandCollection), kind::kKeyboardReceiver);
    EXPECT_EQ(unlinked.status, InfoBlockStatus::kCommandFailed);
    EXPECT_EQ(unlinked.resultCode, result::kNoAnswer);
}

TEST_F(DeviceServiceTest, CurrentProfileIsTheOneSelectedInTheKindsStore) {
    Build();
    std::vector<std::string> notices;
    // notices collects the service's messages and is reused for the second load.
    const ProfileResult first = service_.LoadCurrentProfile(Keyboard(), notices);
    ASSERT_TRUE(first.Ready()) << first.reason;
    EXPECT_EQ(first.setup.dataFolder, dataRoot_.Path() / "keyboard");
    EXPECT_EQ(first.setup.defaultDataFile, std::filesystem::path(IVRA_SOURCE_DIR) / "DefaultData" / "keyboard.Json");
    EXPECT_FALSE(first.setup.keepEqualiserPresets);

    // A second store on the same setup reads the same files, so its current id must equal the one
    // the binding took.
    ProfileStore store(first.setup);
    ASSERT_TRUE(store.LoadProfileList());
    ASSERT_FALSE(store.CurrentProfileId().empty());
    EXPECT_EQ(Keyboard().Binding().CurrentProfileId(), store.CurrentProfileId());

    // Another profile selected in the store is the current one next time.
    ASSERT_TRUE(store.AddProfile());
    // Index 1 is the profile just added after the first one.
    ASSERT_TRUE(store.SelectProfile(1));
    ASSERT_NE(store.CurrentProfileId(), Keyboard().Binding().CurrentProfileId());
    // Loading again must pick up the selection the other store made, which shows the service reads
    // the store's state anew.
    ASSERT_TRUE(service_.LoadCurrentProfile(Keyboard(), notices).Ready());
    EXPECT_EQ(Keyboard().Binding().CurrentProfileId(), store.CurrentProfileId());
}

TEST_F(DeviceServiceTest, ADataRootThatIsAFileRefusesTheProfiles) {
    const std::filesystem::path file = dataRoot_.Path() / "not-a-folder";
    // The data root becomes a plain file, so the per-kind folder cannot be made under it.
    std::ofstream(file) << "x";
    service_.SetDataRoots(file, IVRA_SOURCE_DIR);
    const ProfileResult prepared = service_.PrepareProfiles("keyboard");
    EXPECT_EQ(prepared.status, ProfileStatus::kFolderFailed);
    EXPECT_FALSE(prepared.reason.empty());
}

// Setting the flags leaves the keyboard alone; applying light control tells
// it when turned on.
TEST_F(DeviceServiceTest, OnlyAppliedLightControlReachesTheKeyboard) {
    Build();
    backend_.Plug(keyboard_);
    Pass();
    // Only applying light control with "on" sends frames. Setting the flags, in either direction,
    // changes only the enabled state.
    const struct {
        const char* name;
        bool apply;
        bool on;
        bool reachesKeyboard;
    } cases[] = {
        {"flags on", false, true, false},
        {"flags off", false, false, false},
        {"applied on", true, true, true},
        {"applied off", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log first keeps frames from earlier cases out of this case's check.
        keyboard_->Firmware().ClearLog();
        if (c.apply) {
            service_.ApplyLightControl(c.on);
        } else {
            service_.SetLightControlFlags(c.on);
        }
        EXPECT_EQ(!keyboard_->Firmware().ReceivedFrames().empty(), c.reachesKeyboard);
        EXPECT_EQ(Keyboard().LightControlEnabled(), c.on);
    }
}

}  // namespace
}  // namespace ivra

namespace ivra {
namespace {

// CompanionLights is null before Build and while no keyboard is plugged. After the keyboard
// connects, it is that page's lighting object.
TEST_F(DeviceServiceTest, MusicAndScreenDataGoToTheFirstKeyboardsLights) {
    EXPECT_EQ(service_.CompanionLights(), nullptr) << "no pages yet";
    Build();
    EXPECT_EQ(service_.CompanionLights(), nullptr) << "the keyboard is away: the data is dropped";
    backend_.Plug(keyboard_);
    Pass();
    ASSERT_NE(Keyboard().Lighting(), nullptr);
    EXPECT_EQ(service_.CompanionLights(), Keyboard().Lighting());
}

}  // namespace
}  // namespace ivra
