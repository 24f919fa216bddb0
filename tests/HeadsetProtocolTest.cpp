// The headset object against the simulated headset: the light settings
// record (the bytes it keeps as the headset said them, the effect code and
// speed translated both ways), the read-back, the power record, the LED
// reports its effect thread sends and the profile's sections.
#include <gtest/gtest.h>

#include <json/value.h>

#include <filesystem>
#include <fstream>

#include "drivers/HeadlessDeviceView.h"
#include "drivers/headset/KestrelHeadsetDevice.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LightTables.h"
#include "models/profile/DataLocations.h"
#include "models/profile/ProfileStore.h"
#include "transport/CommandFrame.h"
#include "Eventually.h"
#include "ManualClock.h"
#include "SimHeadset.h"
#include "SimHidBackend.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

namespace info = light::info;

// The headset's effect list: index -> code.
constexpr uint8_t kWaveCode = 5;
constexpr uint8_t kSteadyIndex = 3;
constexpr uint8_t kSteadyCode = 0;
constexpr uint8_t kBreathingIndex = 2;

class HeadsetProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_.SetInstantTimeouts(true);
        DeviceDescription description;
        description.kindName = "HD";
        description.modelIndex = 3;
        device_.SetDescription(description);
        device_.SetLedCount(13);
        device_.SetView(&view_);
        device_.Binding().SetDataRoots(root_.Path().string(), IVRA_SOURCE_DIR);
        std::string error;
        const std::filesystem::path folder = EnsureKindDataFolder(root_.Path(), "HD", error);
        ProfileStore store({folder, DefaultDataFile(IVRA_SOURCE_DIR, "HD")});
        ASSERT_TRUE(store.LoadProfileList());
        device_.Binding().SetCurrentProfileId(store.CurrentProfileId());
        ASSERT_NE(backend_.Plug(headset_), sim::kNoSimDevice);
        ASSERT_TRUE(device_.CommandTransport().Open(
            backend_.CollectionPath(sim::kHeadsetCommandInterface, sim::kHeadsetCommandCollection),
            TransportParamsForKind(kind::kHeadset)));
    }
    void TearDown() override { device_.Shutdown(); }

    void Sync() {
        device_.SyncOnConnect();
        device_.StopEffectThread();
        headset_->Firmware().ClearLog();
    }
    // The payloads of the WriteData frames since the last call.
    std::vector<std::vector<uint8_t>> Writes() {
        std::vector<std::vector<uint8_t>> writes;
        for (const Frame& frame : headset_->Firmware().ReceivedFrames()) {
            if (frame[3] != command::kWriteData) continue;
            EXPECT_EQ(FrameOffset(frame.data()), 0);
            writes.emplace_back(frame.begin() + kFramePayloadOffset, frame.begin() + kFramePayloadOffset + frame[4]);
        }
        headset_->Firmware().ClearLog();
        return writes;
    }
    static LightInfo Light(uint8_t effect, uint8_t brightness, uint8_t speed, uint8_t direction, bool multi,
                           light::Rgb colour) {
        LightInfo light{};
        light[info::kSelectItem] = effect;
        light[info::kLight] = brightness;
        light[info::kSpeed] = speed;
        light[info::kFx] = direction;
        light[info::kMultiColor] = multi ? 1 : 0;
        light[info::kRed] = colour.red;
        light[info::kGreen] = colour.green;
        light[info::kBlue] = colour.blue;
        return light;
    }

    sim::SimHidBackend backend_;
    std::shared_ptr<sim::SimHeadset> headset_ = std::make_shared<sim::SimHeadset>();
    sim::ManualClock clock_;
    HeadlessDeviceView view_{{}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, true};
    sim::TemporaryFolder root_;
    KestrelHeadsetDevice device_{DriverContext(backend_, clock_)};
};

// The record written takes the effect's code, brightness, 4 - speed, the
// multicolour flag and the colour from the profile; bytes 0, 4 and 9..20
// are what the headset last said (read at connection and at read-back),
// never the profile's direction. Two writes in a row send the same code.
TEST_F(HeadsetProtocolTest, TheSettingsRecordKeepsTheBytesTheHeadsetSaid) {
    std::vector<uint8_t> onDevice = sim::SimHeadsetFactorySettings();
    onDevice[4] = 2;  // the headset's direction
    headset_->Firmware().ModifyMemory(
        [&](sim::SimFirmwareMemory& m) { std::copy(onDevice.begin(), onDevice.end(), m.data.begin()); });
    Sync();

    const LightInfo light = Light(kSteadyIndex, 3, 1, 7, true, {10, 20, 30});
    ASSERT_TRUE(device_.ChangeLight(light).Ok());
    ASSERT_TRUE(device_.ChangeLight(light).Ok());
    const std::vector<std::vector<uint8_t>> writes = Writes();
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(writes[0], writes[1]);
    std::vector<uint8_t> expected = onDevice;
    expected[1] = kSteadyCode;
    expected[2] = 3;
    expected[3] = 4 - 1;
    expected[5] = 1;
    expected[6] = 10;
    expected[7] = 20;
    expected[8] = 30;
    EXPECT_EQ(writes[0], expected);

    // The user changes the headset's own bytes; after the read-back the
    // next write carries the new ones.
    std::vector<uint8_t> changed = onDevice;
    for (size_t b = 9; b < changed.size(); ++b) changed[b] = static_cast<uint8_t>(0xC0 + b);
    changed[4] = 1;
    ASSERT_TRUE(headset_->ChangeSettingsOnDevice(changed));
    ASSERT_TRUE(device_.ReadBackSettings().Ok());
    headset_->Firmware().ClearLog();
    ASSERT_TRUE(device_.ChangeLight(light).Ok());
    const std::vector<std::vector<uint8_t>> after = Writes();
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0][4], 1);
    EXPECT_EQ(std::vector<uint8_t>(after[0].begin() + 9, after[0].end()),
              std::vector<uint8_t>(changed.begin() + 9, changed.end()));
}

// Read-back: byte 1 from a code to the first index that has it (a code the
// list lacks keeps the index), byte 3 from 4 - speed to the speed (above 4:
// speed 0); the profile and the stored record take the result.
TEST_F(HeadsetProtocolTest, ReadBackTranslatesTheEffectCodeAndSpeed) {
    Sync();
    const struct {
        uint8_t code;
        uint8_t slowness;
        uint8_t index;
        uint8_t speed;
    } cases[] = {
        {kWaveCode, 0, 0, 4},
        {kSteadyCode, 4, kSteadyIndex, 0},
        {6, 1, 5, 3},     // two indices have code 6: the first
        {0x77, 9, 5, 0},  // unknown code: the index stays; slowness above 4
        {2, 2, kBreathingIndex, 2},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> record = sim::SimHeadsetFactorySettings();
        record[1] = c.code;
        record[3] = c.slowness;
        record[6] = 0x12;
        ASSERT_TRUE(headset_->ChangeSettingsOnDevice(record));
        const ReadBackResult result = device_.ReadBackSettings();
        ASSERT_TRUE(result.Ok()) << static_cast<int>(result.outcome);
        EXPECT_EQ(result.record.size(), 26U);
        const LightInfo light = device_.CurrentLight();
        EXPECT_EQ(light[info::kSelectItem], c.index) << int(c.code);
        EXPECT_EQ(light[info::kSpeed], c.speed) << int(c.code);
        EXPECT_EQ(light[info::kRed], 0x12);
        EXPECT_EQ(device_.StoredRecord()[1], c.index);
    }
}

// A read that fails changes nothing; a closed channel reads nothing.
TEST_F(HeadsetProtocolTest, AFailedReadBackChangesNothing) {
    Sync();
    const LightInfo before = device_.CurrentLight();
    sim::SimFault fault;
    fault.command = command::kReadData;
    fault.occurrence = 0;
    fault.kind = sim::SimFaultKind::kStatus;
    headset_->Faults().Add(fault);
    std::vector<uint8_t> record = sim::SimHeadsetFactorySettings();
    record[1] = kWaveCode;
    ASSERT_TRUE(headset_->ChangeSettingsOnDevice(record));
    EXPECT_EQ(device_.ReadBackSettings().outcome, ReadBackResult::Outcome::kSlotUnreadable);
    EXPECT_EQ(device_.CurrentLight(), before);
    device_.CommandTransport().Close();
    EXPECT_EQ(device_.ReadBackSettings().outcome, ReadBackResult::Outcome::kClosed);
}

// The power record is read at connection, at read-back and on request, and
// shown on the page.
TEST_F(HeadsetProtocolTest, ThePowerRecordIsReadAndShown) {
    headset_->SetPower(55, 1);
    Sync();
    ASSERT_TRUE(view_.LastPowerStatus().has_value());
    EXPECT_EQ(view_.LastPowerStatus()->batteryPercent, 55);
    EXPECT_EQ(view_.LastPowerStatus()->charge, ChargeState::kCharging);
    headset_->SetPower(100, 2);
    ASSERT_TRUE(device_.ReadBackSettings().Ok());
    EXPECT_EQ(device_.Power()->Status().charge, ChargeState::kFull);
    headset_->SetPower(30, 0);
    const PowerStatus now = device_.Power()->Refresh();
    EXPECT_EQ(now.batteryPercent, 30);
    EXPECT_EQ(now.charge, ChargeState::kDischarging);
    EXPECT_FALSE(now.throughReceiver);
}

// The effect thread sends the colours of LEDs 0..12 (never the page's
// further positions) as soon as the effect paints them.
TEST_F(HeadsetProtocolTest, TheEffectThreadSendsTheLedsOfTheSteadyColour) {
    Sync();
    ASSERT_TRUE(device_.ChangeLight(Light(kSteadyIndex, 4, 2, 0, false, {255, 128, 0})).Ok());
    device_.Lights().SetCount(16);
    device_.StartEffectThread();
    // The test's clock moves on as the thread waits for its ticks.
    ASSERT_TRUE(testing::Eventually([&] {
        clock_.Advance(1);
        const auto frame = headset_->LastFrame();
        return frame && (*frame)[12] == sim::SimHeadsetLed{247, 127, 0};
    }));
    const auto frame = *headset_->LastFrame();
    for (const sim::SimHeadsetLed& led : frame) EXPECT_EQ(led, (sim::SimHeadsetLed{247, 127, 0}));
    EXPECT_EQ(headset_->LedCounters().rejected, 0U);
    device_.StopEffectThread();
    for (const std::vector<uint8_t>& report : headset_->LedReports()) ASSERT_EQ(report.size(), 17U);
}

// The light record, the per-LED list and the sound sections survive a save
// and a load; a section change that cannot be written is not kept.
TEST_F(HeadsetProtocolTest, ProfileSectionsSurviveSaveAndLoad) {
    Sync();
    ASSERT_TRUE(device_.ChangeLight(Light(4, 2, 3, 0, true, {1, 2, 3})).Ok());
    ASSERT_TRUE(device_.ModifyDeviceSection([](Json::Value& section) {
        section["SystemSetStages"]["EqType"] = 13;
        section["CustomEQNameInfo"][0]["Name"] = "Bass";
        section["CustomEQHzValueInfo"][0][0]["value"] = -4;
        section["EQHzValueInfo"][2][9]["value"] = 13;
    }));
    KestrelHeadsetDevice again{DriverContext(backend_, clock_)};
    DeviceDescription description;
    description.kindName = "HD";
    description.modelIndex = 3;
    again.SetDescription(description);
    again.Binding().SetDataRoots(root_.Path().string(), IVRA_SOURCE_DIR);
    again.Binding().SetCurrentProfileId(device_.Binding().CurrentProfileId());
    ASSERT_TRUE(again.LoadProfile());
    const Json::Value section = again.DeviceSection();
    EXPECT_EQ(section["SystemSetStages"]["EqType"].asInt(), 13);
    EXPECT_EQ(section["CustomEQNameInfo"][0]["Name"].asString(), "Bass");
    EXPECT_EQ(section["CustomEQHzValueInfo"][0][0]["value"].asInt(), -4);
    EXPECT_EQ(section["EQHzValueInfo"][2][9]["value"].asInt(), 13);
    EXPECT_EQ(again.CurrentLight()[info::kSelectItem], 4);
    EXPECT_EQ(again.CurrentLight()[info::kBlue], 3);

    // The profile's folder cannot be written (a file stands in its place):
    // the change is refused and not kept.
    const std::filesystem::path folder = std::filesystem::path(device_.GetProfilePath()).parent_path();
    const std::filesystem::path moved = folder.string() + ".moved";
    std::filesystem::rename(folder, moved);
    std::ofstream(folder) << "not a folder";
    EXPECT_FALSE(device_.ModifyDeviceSection([](Json::Value& changed) { changed["SystemSetStages"]["EqType"] = 2; }));
    EXPECT_EQ(device_.DeviceSection()["SystemSetStages"]["EqType"].asInt(), 13);
    std::filesystem::remove(folder);
    std::filesystem::rename(moved, folder);
}

}  // namespace
}  // namespace ivra
