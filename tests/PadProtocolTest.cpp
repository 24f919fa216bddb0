// The mouse pad's object against the simulated pad, frame by frame: the
// light settings record and its read-back, the streamed LED frames and the
// power record with the phone on the charging surface.
#include <gtest/gtest.h>

#include "drivers/HeadlessDeviceView.h"
#include "drivers/pad/KestrelMousePadDevice.h"
#include "models/lighting/LightTables.h"
#include "models/profile/DataLocations.h"
#include "models/profile/ProfileStore.h"
#include "Eventually.h"
#include "SimHidBackend.h"
#include "SimMousePad.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

constexpr int kPadModel = 2;

class PadProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_.SetInstantTimeouts(true);
        DeviceDescription description;
        description.kindName = "MousePad";
        description.modelIndex = kPadModel;
        device_.SetDescription(description);
        device_.SetView(&view_);
        device_.Binding().SetDataRoots(root_.Path().string(), IVRA_SOURCE_DIR);
        std::string error;
        const std::filesystem::path folder = EnsureKindDataFolder(root_.Path(), "MousePad", error);
        ProfileStore store({folder, DefaultDataFile(IVRA_SOURCE_DIR, "MousePad")});
        ASSERT_TRUE(store.LoadProfileList());
        device_.Binding().SetCurrentProfileId(store.CurrentProfileId());
        ASSERT_NE(backend_.Plug(pad_), sim::kNoSimDevice);
        ASSERT_TRUE(device_.CommandTransport().Open(
            backend_.CollectionPath(sim::kPadCommandInterface, sim::kPadCommandCollection),
            TransportParamsForKind(kind::kMousePad)));
    }
    void TearDown() override { device_.Shutdown(); }

    // Sync without the light thread, so only the commands under test go out.
    void Sync() {
        device_.SyncOnConnect();
        device_.StopLightThread();
    }
    static light::LightSettings Light(uint8_t effect, uint8_t speed, uint8_t multi = 0) {
        light::LightSettings light;
        light.effect = effect;
        light.brightness = 3;
        light.speed = speed;
        light.multiColor = multi;
        light.colour = {0x10, 0x20, 0x30};
        return light;
    }
    void WriteOnPad(std::vector<uint8_t> record) {
        pad_->Firmware().ModifyMemory(
            [&](sim::SimFirmwareMemory& m) { std::copy(record.begin(), record.end(), m.data.begin()); });
    }

    sim::SimHidBackend backend_;
    std::shared_ptr<sim::SimMousePad> pad_ = std::make_shared<sim::SimMousePad>();
    HeadlessDeviceView view_{{}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, true};
    KestrelMousePadDevice device_{DriverContext(backend_)};
    sim::TemporaryFolder root_;
};

TEST_F(PadProtocolTest, LightChangesWriteTheRecordWithTheEffectCodeAndInvertedSpeed) {
    Sync();
    struct Case {
        uint8_t effect;
        uint8_t speed;
        uint8_t code;      // the pad model's code for the effect
        uint8_t slowness;  // byte 3
    };
    const Case cases[] = {{0, 4, 1, 0}, {3, 0, 0, 4}, {6, 2, 5, 2}, {7, 1, 6, 3}, {8, 3, 7, 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(device_.Lighting()->ChangeLight(Light(c.effect, c.speed, 1)).Ok());
        const std::vector<uint8_t> expected = {0, c.code, 3, c.slowness, 0, 1, 0x10, 0x20, 0x30};
        const std::vector<uint8_t> written = pad_->ReadBackRecord();
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 9), expected) << "effect " << int(c.effect);
        // The stored record keeps the index and the speed: a second write
        // sends the same bytes.
        EXPECT_EQ(device_.StoredRecord()[1], c.effect);
        EXPECT_EQ(device_.StoredRecord()[3], c.speed);
        ASSERT_TRUE(device_.WriteSettings().Ok());
        EXPECT_EQ(pad_->ReadBackRecord(), written);
    }
}

TEST_F(PadProtocolTest, ReadBackTranslatesTheCodeAndSpeedIntoTheStoredRecord) {
    Sync();
    ASSERT_TRUE(device_.Lighting()->ChangeLight(Light(2, 1)).Ok());  // breathing
    const LightInfo profileLight = device_.Lighting()->Light().ToRecord();
    struct Case {
        uint8_t code;
        uint8_t slowness;
        uint8_t index;  // stored effect index
        uint8_t speed;
    };
    // Code 0 is steady (3), code 6 the paired ripple (7); a code the model
    // does not have keeps the index stored before.
    const Case cases[] = {{0, 0, 3, 4}, {6, 4, 7, 0}, {200, 3, 7, 1}, {1, 9, 0, 0}};
    for (const Case& c : cases) {
        // Bytes 4 and 9..20 come back as the pad has them and go out again.
        WriteOnPad({0, c.code, 2, c.slowness, 0x44, 1, 9, 8, 7, 0x99});
        const ReadBackResult result = device_.ReadBackSettings();
        ASSERT_TRUE(result.Ok()) << result.detail;
        const SlotLightBytes stored = device_.StoredRecord();
        EXPECT_EQ(stored[1], c.index) << "code " << int(c.code);
        EXPECT_EQ(stored[3], c.speed) << "code " << int(c.code);
        EXPECT_EQ(stored[4], 0x44);
        EXPECT_EQ(stored[9], 0x99);
        EXPECT_EQ(device_.CurrentLight()[light::info::kSelectItem], c.index);
    }
    // The next write sends what the pad said, bytes 4 and 9..20 included.
    ASSERT_TRUE(device_.WriteSettings().Ok());
    const std::vector<uint8_t> written = pad_->ReadBackRecord();
    EXPECT_EQ(written[1], 1);  // the wave's code again
    EXPECT_EQ(written[4], 0x44);
    EXPECT_EQ(written[9], 0x99);
    // The profile kept its own light record, as the next load shows.
    ASSERT_TRUE(device_.LoadProfile());
    EXPECT_EQ(device_.Lighting()->Light().ToRecord(), profileLight);
}

TEST_F(PadProtocolTest, PowerRecordShowsBatteryChargeAndPhone) {
    struct Case {
        uint8_t battery, charge, phone;
        ChargeState state;
        PhoneOnPad shown;
    };
    const Case cases[] = {
        {80, 1, 2, ChargeState::kCharging, PhoneOnPad::kSamsung},
        {100, 2, 1, ChargeState::kFull, PhoneOnPad::kIphone},
        {5, 0, 3, ChargeState::kDischarging, PhoneOnPad::kOther},
        {0, 5, 7, ChargeState::kUnknown, PhoneOnPad::kNone},
    };
    for (const Case& c : cases) {
        pad_->SetPower(c.battery, c.charge, c.phone);
        const PowerStatus status = device_.Power()->Refresh();
        EXPECT_TRUE(status.known);
        EXPECT_EQ(status.batteryPercent, c.battery);
        EXPECT_EQ(status.charge, c.state);
        EXPECT_EQ(status.phone, c.shown);
        ASSERT_TRUE(view_.LastPowerStatus().has_value());
        EXPECT_EQ(*view_.LastPowerStatus(), status);
    }
    // The connection and the read-back read it too.
    pad_->SetPower(42, 1, 3);
    Sync();
    EXPECT_EQ(device_.Power()->Status().batteryPercent, 42);
    pad_->SetPower(43, 1, 3);
    device_.ReadBackSettings();
    EXPECT_EQ(device_.Power()->Status().batteryPercent, 43);
}

TEST_F(PadProtocolTest, TheLightThreadStreamsScaledFramesOnlyWhenTheyChange) {
    Sync();
    light::LightSettings steady = Light(3, 0);
    steady.colour = {200, 100, 255};
    steady.brightness = 2;
    ASSERT_TRUE(device_.Lighting()->ChangeLight(steady).Ok());
    device_.StartLightThread();
    // A steady colour is painted, streamed once, and the thread rests.
    ASSERT_TRUE(testing::Eventually([&] {
        const WorkerThread::WaitState wait = device_.LightThreadStatus();
        return pad_->HasLedFrame() && wait.waiting && !wait.deadlineMs;
    }));
    ASSERT_TRUE(device_.Stream().WaitIdle(1000));
    const uint8_t level = light::Bright(2);
    const std::array<uint8_t, 45> frame = pad_->LedFrame();
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(frame[3 * i], light::Scale(200, level)) << "LED " << i;
        EXPECT_EQ(frame[3 * i + 1], light::Scale(100, level));
        EXPECT_EQ(frame[3 * i + 2], light::Scale(255, level));
    }
    EXPECT_EQ(device_.LastFrame().size(), 45u);
    EXPECT_EQ(device_.Stream().Counters().submitted, 1u);
    // The page shows the LEDs at their colour and level.
    device_.PaintLightFrame();
    ASSERT_TRUE(view_.Light(14).has_value());
    EXPECT_EQ(view_.Light(14)->colour, 0xC864FFu);
    EXPECT_EQ(view_.Light(14)->level, level);
}

}  // namespace
}  // namespace ivra
