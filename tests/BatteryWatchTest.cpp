// Low-battery notices and the battery level list: the crossing rule as a
// table, the stored threshold shared by the window and ivractl, and the
// watch fed by the simulated mouse's power records through the device
// service's power timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "IvractlRunner.h"
#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimMouse.h"
#include "SimulateOption.h"
#include "TemporaryFolder.h"
#include "base/JsonHelpers.h"
#include "base/UiLoop.h"
#include "models/power/BatteryAlarm.h"
#include "models/power/BatteryThresholdFile.h"
#include "services/BatteryWatch.h"
#include "services/DeviceScheduler.h"
#include "services/DeviceService.h"

namespace ivra {
namespace {

// These name the charging flag in the reading tables below.
constexpr bool kCharging = true;
constexpr bool kOnBattery = false;

// Each case feeds its readings to a new alarm in order. The rule they show: a notice comes when
// the device is on battery, its percent is below the threshold and the alarm is armed. It re-arms
// only above threshold + 5, so with a threshold of 15, 21 re-arms and 20 does not.
TEST(BatteryAlarmTest, OneNoticePerFallBelowTheThreshold) {
    struct Reading {
        int percent;
        bool charging;
        bool notice;
    };
    const struct {
        const char* name;
        int threshold;
        std::vector<Reading> readings;
    } cases[] = {
        {"falling: one notice",
         15,
         {{20, kOnBattery, false}, {14, kOnBattery, true}, {13, kOnBattery, false}, {12, kOnBattery, false}}},
        {"charged above threshold + 5, then falling: a second",
         15,
         {{14, kOnBattery, true}, {21, kCharging, false}, {21, kOnBattery, false}, {14, kOnBattery, true}}},
        {"19 after 14 is not above 20", 15, {{14, kOnBattery, true}, {19, kOnBattery, false}, {14, kOnBattery, false}}},
        {"exactly threshold + 5 does not re-arm",
         15,
         {{14, kOnBattery, true}, {20, kCharging, false}, {14, kOnBattery, false}}},
        {"at the threshold is not below it", 15, {{15, kOnBattery, false}, {14, kOnBattery, true}}},
        {"charging is not low, nor is a charger pulled at once",
         15,
         {{10, kCharging, false}, {11, kOnBattery, true}, {12, kCharging, false}, {12, kOnBattery, false}}},
        {"start low: one notice", 15, {{5, kOnBattery, true}, {5, kOnBattery, false}}},
        {"threshold 0 never notifies", 0, {{20, kOnBattery, false}, {1, kOnBattery, false}, {0, kOnBattery, false}}},
        {"at 0 % a battery is low", 15, {{0, kOnBattery, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new alarm per case keeps one case's armed state out of the next.
        power::BatteryAlarm alarm;
        for (size_t i = 0; i < c.readings.size(); ++i) {
            const Reading& r = c.readings[i];
            EXPECT_EQ(alarm.Evaluate(r.percent, r.charging, c.threshold), r.notice) << "reading " << i;
        }
    }
}

class ThresholdFileTest : public ::testing::Test {
protected:
    // The threshold file sits directly in the root folder under the shared file name, the same
    // path that ReadThreshold and WriteThreshold use.
    std::filesystem::path File() const { return root_.Path() / power::kThresholdFileName; }
    void WriteText(const std::string& text) const {
        // The folder is created first so that the ofstream can open the file inside it.
        std::filesystem::create_directories(root_.Path());
        std::ofstream(File()) << text;
    }
    sim::TemporaryFolder root_{"ivra-battery-threshold"};
};

TEST_F(ThresholdFileTest, StoredValuesAreReadBackAndOtherMembersKept) {
    // With no file yet, the read gives the default and says nothing was stored.
    EXPECT_EQ(power::ReadThreshold(root_.Path()).threshold, power::kDefaultThreshold);
    EXPECT_FALSE(power::ReadThreshold(root_.Path()).stored);

    // The unknown "future" member must survive every write below, which is checked after the loop.
    WriteText(R"({"future": "kept", "lowBatteryThreshold": 10})");
    // 0 and kMaxThreshold are the boundaries that are still accepted.
    for (int value : {0, 1, 30, power::kMaxThreshold}) {
        const power::ThresholdWrite write = power::WriteThreshold(root_.Path(), value);
        ASSERT_TRUE(write.ok) << write.error;
        const power::ThresholdRead read = power::ReadThreshold(root_.Path());
        EXPECT_EQ(read.threshold, value);
        EXPECT_TRUE(read.stored);
        EXPECT_TRUE(read.error.empty()) << read.error;
    }
    EXPECT_EQ(StringMember(ReadJson(File()), "future"), "kept");
}

TEST_F(ThresholdFileTest, ValuesOutOfRangeAreRefusedAndTheFileIsLeftAsItWas) {
    ASSERT_TRUE(power::WriteThreshold(root_.Path(), 20).ok);
    // Each refused value must appear in the error text, and the stored 20 must stay unchanged.
    for (int value : {-1, power::kMaxThreshold + 1, 100}) {
        const power::ThresholdWrite write = power::WriteThreshold(root_.Path(), value);
        EXPECT_FALSE(write.ok) << value;
        EXPECT_NE(write.error.find(std::to_string(value)), std::string::npos) << write.error;
    }
    EXPECT_EQ(power::ReadThreshold(root_.Path()).threshold, 20);
}

// A hand-edited or broken file gives the default with the reason, and a new
// value can still be stored over it.
TEST_F(ThresholdFileTest, UnusableFilesGiveTheDefaultWithTheReason) {
    // Broken JSON, a string, a fraction, and values above the maximum or below zero each give the
    // default, with a reason that names the file.
    const char* texts[] = {"{not json", R"({"lowBatteryThreshold": "12"})", R"({"lowBatteryThreshold": 12.5})",
                           R"({"lowBatteryThreshold": 51})", R"({"lowBatteryThreshold": -3})"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        WriteText(text);
        const power::ThresholdRead read = power::ReadThreshold(root_.Path());
        EXPECT_EQ(read.threshold, power::kDefaultThreshold);
        EXPECT_FALSE(read.stored);
        EXPECT_NE(read.error.find(File().string()), std::string::npos) << read.error;
    }
    ASSERT_TRUE(power::WriteThreshold(root_.Path(), 25).ok);
    EXPECT_EQ(power::ReadThreshold(root_.Path()).threshold, 25);
}

// A directory at the file's path makes the write fail with a reason, and reading then falls back
// to the default.
TEST_F(ThresholdFileTest, AFolderInThePlaceOfTheFileIsAFailureNotASuccess) {
    std::filesystem::create_directories(File());
    const power::ThresholdWrite write = power::WriteThreshold(root_.Path(), 20);
    EXPECT_FALSE(write.ok);
    EXPECT_FALSE(write.error.empty());
    EXPECT_EQ(power::ReadThreshold(root_.Path()).threshold, power::kDefaultThreshold);
}

// ivractl app battery-threshold prints and sets the stored value; bad values
// are usage errors that store nothing.
TEST_F(ThresholdFileTest, IvractlPrintsAndSetsTheThreshold) {
    // ivractl uses the test folder both as its data folder and as its working directory.
    const auto ivractl = [this](const std::string& args) {
        return testing::RunIvractl("--data-dir '" + root_.Path().string() + "' " + args, root_.Path());
    };
    // Each step gives the arguments, the exit status, the exact stdout and a piece of stderr. The
    // 0 stored by one step is read back after the bad values, which shows that none of them
    // changed the file.
    testing::RunIvractlSteps(
        {
            {"app battery-threshold", 0, "15\n"},
            {"app battery-threshold 25", 0, "25\n"},
            {"app battery-threshold", 0, "25\n"},
            {"--json app battery-threshold", 0, "{\"stored\":true,\"threshold\":25}\n"},
            {"app battery-threshold 0", 0, "0\n"},
            {"app battery-threshold 51", 2, "", "1..50"},
            {"app battery-threshold -1", 2, "", "1..50"},
            {"app battery-threshold ten", 2, "", "\"ten\""},
            {"app battery-threshold 20 30", 2, "", "at most one"},
            {"app battery-threshold", 0, "0\n"},
            {"app frobnicate", 2, "", "frobnicate"},
        },
        ivractl);
    // A broken file still prints the default 15 with status 0, and stderr says the default is
    // used.
    WriteText("{broken");
    const testing::CommandRun broken = ivractl("app battery-threshold");
    EXPECT_EQ(broken.status, 0);
    EXPECT_EQ(broken.out, "15\n");
    EXPECT_NE(broken.err.find("default"), std::string::npos) << broken.err;
}

// Keeps every notice, the most recent level list and threshold, and a count of list calls.
// shownThreshold stays -1 until the first list call.
class RecordingPresenter final : public IBatteryPresenter {
public:
    void OnLowBattery(const BatteryNotice& notice) override { notices.push_back(notice); }
    void OnBatteryLevels(const std::vector<BatteryLevel>& now, int threshold) override {
        levels = now;
        shownThreshold = threshold;
        ++listChanges;
    }
    std::vector<BatteryNotice> notices;
    std::vector<BatteryLevel> levels;
    int shownThreshold = -1;
    int listChanges = 0;
};

class BatteryWatchTest : public ::testing::Test {
protected:
    // The catalogue is limited to the simulated mouse. The watch is passed to BuildDevices so that
    // it receives the service's battery readings.
    void SetUp() override {
        backend_.SetInstantTimeouts(true);
        std::string error;
        ASSERT_TRUE(sim::CatalogueForSimulatedDevices("mouse", DeviceCatalogue::Shipped(), catalogue_, error)) << error;
        service_ = std::make_unique<DeviceService>(catalogue_, &backend_);
        service_->SetDataRoots(root_.Path(), IVRA_SOURCE_DIR);
        ASSERT_TRUE(service_->BuildDevices(loop_, loop_, &watch_, {}, clock_));
        service_->SetLightControlFlags(false);
    }
    // The devices are closed before the members are destroyed, while the backend and the watch
    // they use still exist.
    void TearDown() override { service_->CloseDevices(); }

    // The manual clock moves first and then the loop is pumped, so any timer that fell due runs
    // now.
    void Advance(uint32_t ms) {
        clock_.Advance(ms);
        loop_.Pump();
    }
    void Scan() {
        ASSERT_EQ(service_->ScanOnce(), ScanPassResult::kDone);
        loop_.Pump();
    }
    // The power is set before plugging so that the first power status reads it. The scan finds the
    // mouse, then the connect delay and the first power-status delay run out in turn.
    void PlugAt(uint8_t percent, uint8_t charge) {
        mouse_->SetPower(percent, charge);
        ASSERT_NE(backend_.Plug(mouse_), sim::kNoSimDevice);
        Scan();
        Advance(entry_delay::kConnectMs);
        Advance(entry_delay::kFirstPowerStatusMs);
    }
    void Unplug() {
        backend_.Unplug(backend_.IdOf(*mouse_));
        Scan();
    }
    // The mouse's battery now, read at the power timer's next period.
    void Reading(uint8_t percent, uint8_t charge = 0) {
        mouse_->SetPower(percent, charge);
        Advance(entry_delay::kPowerStatusMs);
    }

    // The order of these members matters: clock_ comes before loop_, and root_ and presenter_ come
    // before watch_, because each is passed to a later constructor. Being declared after the
    // backend and the watch, service_ is destroyed before them.
    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_ = DeviceCatalogue::Shipped();
    sim::TemporaryFolder root_{"ivra-battery-watch"};
    RecordingPresenter presenter_;
    BatteryWatch watch_{root_.Path(), presenter_};
    std::unique_ptr<DeviceService> service_;
    std::shared_ptr<sim::SimMouse> mouse_ = std::make_shared<sim::SimMouse>();
};

TEST_F(BatteryWatchTest, TheMouseIsToldAboutOncePerCrossingAndNotForReconnecting) {
    PlugAt(20, 0);
    ASSERT_EQ(presenter_.levels.size(), 1u);
    EXPECT_EQ(presenter_.levels[0].kindName, "mouse");
    EXPECT_EQ(presenter_.levels[0].nameTextKey, "ms_device_name_text");
    EXPECT_EQ(presenter_.levels[0].percent, 20);
    EXPECT_FALSE(presenter_.levels[0].low);

    // 14 falls below the default 15 and gives the only notice; 13 and 12 stay below without
    // re-arming.
    for (uint8_t percent : {14, 13, 12}) Reading(percent);
    ASSERT_EQ(presenter_.notices.size(), 1u);
    EXPECT_EQ(presenter_.notices[0].percent, 14);
    EXPECT_EQ(presenter_.notices[0].threshold, power::kDefaultThreshold);
    EXPECT_EQ(presenter_.levels.at(0).percent, 12);
    EXPECT_TRUE(presenter_.levels.at(0).low);

    // When the device is removed, the list is reported again, now empty.
    Unplug();
    EXPECT_TRUE(presenter_.levels.empty()) << "a device gone leaves the list";
    // The alarm's state outlasts the unplug, so coming back still at 12 gives no second notice.
    PlugAt(12, 0);
    EXPECT_EQ(presenter_.notices.size(), 1u) << "plugged in again still low: no second notice";
    ASSERT_EQ(presenter_.levels.size(), 1u);

    // 21 while charging is above 15 + 5, so it re-arms, and then 14 on battery gives the second
    // notice.
    Reading(21, 1);
    EXPECT_TRUE(presenter_.levels.at(0).charging);
    EXPECT_FALSE(presenter_.levels.at(0).low);
    Reading(21);
    Reading(14);
    EXPECT_EQ(presenter_.notices.size(), 2u) << "charged above 20 and fallen again";
}

TEST_F(BatteryWatchTest, TheStoredThresholdIsReadAtEveryReading) {
    PlugAt(30, 0);
    // The threshold is written behind the watch's back. The next reading reads the file again, and
    // 30 < 40 gives a notice that carries 40.
    ASSERT_TRUE(power::WriteThreshold(root_.Path(), 40).ok);  // as ivractl does
    Reading(30);
    ASSERT_EQ(presenter_.notices.size(), 1u);
    EXPECT_EQ(presenter_.notices[0].threshold, 40);
    EXPECT_EQ(presenter_.shownThreshold, 40);
    EXPECT_EQ(watch_.Threshold(), 40);

    ASSERT_TRUE(power::WriteThreshold(root_.Path(), 0).ok);
    // ReloadThreshold sends the list at once with the new threshold, without waiting for a
    // reading, so 12 % stops being low.
    watch_.ReloadThreshold();  // as the settings window does
    EXPECT_EQ(presenter_.shownThreshold, 0);
    EXPECT_FALSE(presenter_.levels.at(0).low) << "threshold 0: nothing is low";
    Reading(50);
    // With a threshold of 0, even 2 % gives no notice, so the count stays at the one from 30 %.
    Reading(2);
    EXPECT_EQ(presenter_.notices.size(), 1u);
}

// A reading that changes nothing leaves the list alone: the tray and the
// bus hear of changes only.
TEST_F(BatteryWatchTest, UnchangedReadingsAreNotReportedAgain) {
    PlugAt(60, 0);
    // Counted after plugging, so only the readings below count.
    const int changes = presenter_.listChanges;
    Reading(60);
    Reading(60);
    EXPECT_EQ(presenter_.listChanges, changes);
    // One point of change is enough to send the list again, exactly once.
    Reading(59);
    EXPECT_EQ(presenter_.listChanges, changes + 1);
}

}  // namespace
}  // namespace ivra
