// The mouse object against the simulated mouse (ten keys, 32 units of
// macro memory, DPI step 50 up to level 520, lowest 100), frame by frame: connection sync and the button
// map, key upload, the settings record and its read-back, the macro and
// recoil images, the receiver's chunk sizes and the failures that must not
// be reported as written.
#include <gtest/gtest.h>

#include <fstream>

#include "base/JsonHelpers.h"
#include "drivers/HeadlessDeviceView.h"
#include "drivers/MacroImage.h"
#include "drivers/mouse/KestrelMouseDevice.h"
#include "drivers/mouse/MouseScreenSize.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/profile/DataLocations.h"
#include "models/profile/MacroList.h"
#include "models/profile/ProfileStore.h"
#include "transport/CommandFrame.h"
#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimMouse.h"
#include "SimReceiver.h"
#include "Eventually.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

namespace at = mouse_record;

Assignment Factory(int button) {
    return kMouseButtonTable[static_cast<size_t>(button)].factory;
}

// The mouse's memory: its information block and key table (`keys` in the
// mouse's own key order); settings memory cleared.
void LayOutMouse(sim::SimFirmwareMemory& m, const std::vector<Assignment>& keys) {
    m.infoBlock = {};
    m.infoBlock[5] = static_cast<uint8_t>(keys.size());
    m.infoBlock[6] = 32;
    m.infoBlock[11] = 50;
    m.infoBlock[12] = 520 & 0xFF;
    m.infoBlock[13] = 520 >> 8;
    m.infoBlock[14] = 100;
    m.keyTable = {};
    for (size_t j = 0; j < keys.size(); ++j) {
        m.keyTable[3 * j] = keys[j].type;
        m.keyTable[3 * j + 1] = keys[j].byte1;
        m.keyTable[3 * j + 2] = keys[j].byte2;
    }
    m.data = {};
}

// The ten buttons in an order of the mouse's own.
std::vector<Assignment> MouseKeys() {
    return {Factory(3), Factory(0), Factory(1), Factory(2), Factory(4),
            Factory(9), Factory(8), Factory(5), Factory(6), Factory(7)};
}

class MouseProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_.SetInstantTimeouts(true);
        mouse_->Firmware().ModifyMemory([](sim::SimFirmwareMemory& m) { LayOutMouse(m, MouseKeys()); });
        DeviceDescription description;
        description.kindName = "mouse";
        device_.SetDescription(description);
        device_.SetLedCount(6);
        device_.SetView(&view_);
        device_.Binding().SetDataRoots(root_.Path().string(), IVRA_SOURCE_DIR);
        std::string error;
        dataFolder_ = EnsureKindDataFolder(root_.Path(), "mouse", error);
        ProfileStore store({dataFolder_, DefaultDataFile(IVRA_SOURCE_DIR, "mouse")});
        ASSERT_TRUE(store.LoadProfileList());
        device_.Binding().SetCurrentProfileId(store.CurrentProfileId());
    }

    void PlugCable() {
        ASSERT_NE(backend_.Plug(mouse_), sim::kNoSimDevice);
        ASSERT_TRUE(device_.CommandTransport().Open(
            backend_.CollectionPath(sim::kMouseCommandInterface, sim::kMouseCommandCollection),
            TransportParamsForKind(kind::kMouse)));
    }
    void PlugReceiver() {
        ASSERT_NE(backend_.Plug(receiver_), sim::kNoSimDevice);
        ASSERT_TRUE(device_.CommandTransport().Open(
            backend_.CollectionPath(sim::kMouseCommandInterface, sim::kMouseCommandCollection),
            TransportParamsForKind(kind::kMouseReceiver)));
    }

    // The frames the mouse received since the last call.
    std::vector<Frame> Frames() {
        std::vector<Frame> frames = mouse_->Firmware().ReceivedFrames();
        mouse_->Firmware().ClearLog();
        return frames;
    }
    std::vector<uint8_t> Commands() {
        std::vector<uint8_t> codes;
        for (const Frame& frame : Frames()) codes.push_back(frame[3]);
        return codes;
    }
    // The payload lengths of the frames of `command`.
    static std::vector<int> Chunks(const std::vector<Frame>& frames, uint8_t command) {
        std::vector<int> lengths;
        for (const Frame& frame : frames) {
            if (frame[3] == command) lengths.push_back(frame[4]);
        }
        return lengths;
    }
    void Sync() {
        device_.SyncOnConnect();
        device_.StopPreviewThread();
        Frames();
    }
    void Fault(uint8_t command, uint32_t occurrence, sim::SimFaultKind kind) {
        sim::SimFault fault;
        fault.command = command;
        fault.occurrence = occurrence;
        fault.kind = kind;
        mouse_->Faults().Add(fault);
    }
    std::vector<uint8_t> DataAt(size_t from, size_t count) {
        const sim::SimFirmwareMemory memory = mouse_->Firmware().Memory();
        return {memory.data.begin() + static_cast<long>(from), memory.data.begin() + static_cast<long>(from + count)};
    }
    void WriteGun(int gun, const Json::Value& events) {
        Json::Value document(Json::objectValue);
        document["Events"] = events;
        ASSERT_TRUE(WriteJson(dataFolder_ / ("ShootData_" + std::to_string(gun) + ".Shoot"), document));
    }

    sim::SimHidBackend backend_;
    std::shared_ptr<sim::SimMouse> mouse_ = std::make_shared<sim::SimMouse>();
    std::shared_ptr<sim::SimReceiver> receiver_ =
        std::make_shared<sim::SimReceiver>(mouse_, sim::kMouseReceiverProductId);
    sim::ManualClock clock_;
    HeadlessDeviceView view_{{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}, true};
    KestrelMouseDevice device_{DriverContext(backend_, clock_)};
    sim::TemporaryFolder root_;
    std::filesystem::path dataFolder_;
};

TEST_F(MouseProtocolTest, SyncReadsTheBlockAndTableAndMapsTheButtons) {
    PlugCable();
    device_.SyncOnConnect();
    device_.StopPreviewThread();
    // 30 key table bytes in one chunk.
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x01, 0x03, 0x07, 0x02}));
    EXPECT_TRUE(device_.KeyTableValid());
    EXPECT_EQ(device_.ButtonMap(), (MouseButtonMap{1, 2, 3, 0, 4, 7, 8, 9, 6, 5}));
    const DpiCapabilities dpi = device_.Capabilities().dpi;
    EXPECT_EQ(dpi.step, 50);
    EXPECT_EQ(dpi.maxLevel, 520);
    EXPECT_EQ(dpi.minDpi, 100);
    EXPECT_EQ(dpi.maxDpi, 26000);
    // The profile came along with a record for every button, and the page
    // shows each button's label and assignment.
    EXPECT_EQ(device_.KeyList().size(), static_cast<size_t>(kMouseButtons));
    const auto left = view_.KeyInfoAt(0);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->title, "mouse_key_left");
    EXPECT_TRUE(left->unchanged);
}

TEST_F(MouseProtocolTest, AKeyTableTooLargeIsNotReadButTheProfileLoads) {
    mouse_->Firmware().ModifyMemory([](sim::SimFirmwareMemory& m) { m.infoBlock[5] = 171; });
    PlugCable();
    device_.SyncOnConnect();
    device_.StopPreviewThread();
    // 3 x 171 = 513 bytes: no key table read and no session end.
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x01, 0x03}));
    EXPECT_FALSE(device_.KeyTableValid());
    EXPECT_EQ(device_.KeyList().size(), static_cast<size_t>(kMouseButtons));
    // Nothing is uploaded from a table that was never read: left click stays.
    EXPECT_EQ(device_.WriteKeyTable().outcome, PartOutcome::kRefused);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MouseProtocolTest, KeyUploadChangesOnlyTheMappedButtons) {
    // Buttons 0..7 only, left click at 2 and 5, another key at 8 and 9.
    const Assignment other{0x02, 0x04, 0x00};
    const std::vector<Assignment> keys = {Factory(1), Factory(2), Factory(0), Factory(3), Factory(4),
                                          Factory(0), Factory(5), Factory(6), Factory(7), other};
    mouse_->Firmware().ModifyMemory([&keys](sim::SimFirmwareMemory& m) { LayOutMouse(m, keys); });
    PlugCable();
    Sync();
    EXPECT_EQ(device_.ButtonMap()[0], 2);
    EXPECT_EQ(device_.ButtonMap()[8], kButtonNotFound);
    EXPECT_EQ(device_.ButtonMap()[9], kButtonNotFound);

    const ChangeResult changed = device_.Keys()->SetKeyAssignment(1, {0x70, 0x00, 0x00});
    EXPECT_TRUE(changed.Ok());
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x03, 0x01, 0x09, 0x02}));
    std::vector<Assignment> expected = keys;
    expected[0] = {0x70, 0x00, 0x00};
    const sim::SimFirmwareMemory memory = mouse_->Firmware().Memory();
    for (size_t j = 0; j < expected.size(); ++j) {
        EXPECT_EQ((Assignment{memory.keyTable[3 * j], memory.keyTable[3 * j + 1], memory.keyTable[3 * j + 2]}),
                  expected[j])
            << "key " << j;
    }
}

TEST_F(MouseProtocolTest, TheOnlyLeftClickCannotBeTakenAway) {
    PlugCable();
    Sync();
    IKeysPart& keys = *device_.Keys();
    EXPECT_FALSE(keys.SetKeyAssignment(0, Factory(1)).accepted);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(device_.KeyList()[0].current.Bytes(), kLeftClick);
    // With left click on a second button, the first may give it up.
    EXPECT_TRUE(keys.SetKeyAssignment(1, kLeftClick).Ok());
    EXPECT_TRUE(keys.SetKeyAssignment(0, Factory(1)).Ok());
    EXPECT_FALSE(keys.SetKeyAssignment(1, Factory(2)).accepted);
    EXPECT_FALSE(keys.SetKeyAssignment(10, Factory(2)).accepted);
}

TEST_F(MouseProtocolTest, SettingsRecordGoesToSlotZeroWithTheRememberedScreen) {
    PlugCable();
    Sync();
    ApplyRequest request;
    request.steps = {ApplyStep::kWriteSettings};
    request.screen = {1920, 1080};
    EXPECT_TRUE(device_.Apply(request).AllWritten());
    const std::vector<Frame> frames = Frames();
    EXPECT_EQ(Chunks(frames, 0x06), (std::vector<int>{56, 10}));
    EXPECT_EQ(frames.front()[3], 0x01);
    EXPECT_EQ(frames.back()[3], 0x02);
    EXPECT_EQ(DataAt(59, 5), (std::vector<uint8_t>{1, 0x80, 0x07, 0x38, 0x04}));
    EXPECT_EQ(ReadStoredScreenSize(dataFolder_), (ScreenSize{1920, 1080}));

    // A write that does not know the screen (a panel, the command line)
    // sends the remembered one.
    mouse_->Firmware().ModifyMemory([](sim::SimFirmwareMemory& m) { m.data = {}; });
    EXPECT_TRUE(device_.Dpi()->SelectStage(2).Ok());
    EXPECT_EQ(DataAt(at::kCurrentStage, 1), (std::vector<uint8_t>{2}));
    EXPECT_EQ(DataAt(60, 4), (std::vector<uint8_t>{0x80, 0x07, 0x38, 0x04}));
}

TEST_F(MouseProtocolTest, WithoutARememberedScreenTheSizeReadBackIsSent) {
    PlugCable();
    Sync();
    mouse_->Firmware().ModifyMemory([](sim::SimFirmwareMemory& m) {
        m.data[128 + 60] = 0x00;
        m.data[128 + 61] = 0x05;
        m.data[128 + 62] = 0x20;
        m.data[128 + 63] = 0x03;
        m.data[0] = 1;
    });
    ASSERT_TRUE(device_.ReadBackSettings().Read());
    ASSERT_TRUE(device_.WriteSettingsRecord().Ok());
    EXPECT_EQ(DataAt(60, 4), (std::vector<uint8_t>{0x00, 0x05, 0x20, 0x03}));
}

TEST_F(MouseProtocolTest, ReadBackTakesLightAndStageButNotRateOrStages) {
    PlugCable();
    Sync();
    const MouseSettings before = device_.ProfileSettings();
    mouse_->Firmware().ModifyMemory([](sim::SimFirmwareMemory& m) {
        m.data[0] = 2;
        uint8_t* record = m.data.data() + 256;
        record[at::kEffectCode] = 0xEE;  // no effect has this code
        record[at::kBrightness] = 1;
        record[at::kSlowness] = 0;
        record[at::kRed] = 9;
        record[at::kReportRate] = 4;
        record[at::kCurrentStage] = 3;
        record[at::kFirstStage + 2] = 0x55;  // stage 0's level
    });
    const ReadBackResult result = device_.ReadBackSettings();
    EXPECT_EQ(result.outcome, ReadBackResult::Outcome::kStored);
    EXPECT_EQ(result.slot, 2);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x05, 0x05, 0x05}));  // 1 byte, then 71 in 56 + 15
    const MouseSettings after = device_.ProfileSettings();
    EXPECT_EQ(after.light.effect, 0xEE);
    EXPECT_EQ(after.light.speed, 4);
    EXPECT_EQ(after.light.brightness, 1);
    EXPECT_EQ(after.light.colour.red, 9);
    EXPECT_EQ(after.currentStage, 3);
    EXPECT_EQ(after.pointer.reportRate, before.pointer.reportRate);
    EXPECT_EQ(after.stages, before.stages);
    // Saved: a reload finds the same.
    ASSERT_TRUE(device_.LoadProfile());
    EXPECT_EQ(device_.ProfileSettings().currentStage, 3);
}

TEST_F(MouseProtocolTest, DpiStagesByLevelAndByTypedValue) {
    PlugCable();
    Sync();
    IDpiPart& dpi = *device_.Dpi();
    // 130 with step 50 and lowest 100 is level 2; so is 30 (raised to 100).
    ASSERT_TRUE(dpi.SetStageDpi(1, 130).Ok());
    EXPECT_EQ(dpi.Dpi().stages.at(1).levelX, 2);
    ASSERT_TRUE(dpi.SetStageDpi(1, 30).Ok());
    EXPECT_EQ(dpi.Dpi().stages.at(1).levelX, 2);
    EXPECT_FALSE(dpi.SetStageLevel(1, 521).accepted);
    EXPECT_FALSE(dpi.SetStageLevel(5, 1).accepted);
    // A level for stage 3 of a two-stage list extends it with a zeroed stage.
    std::vector<DpiStage> two = dpi.Dpi().stages;
    two.resize(2);
    two[0].enabled = 1;
    ASSERT_TRUE(device_.ChangeStages(two).Ok());
    ASSERT_TRUE(dpi.SetStageLevel(3, 7).Ok());
    ASSERT_EQ(dpi.Dpi().stages.size(), 4u);
    EXPECT_EQ(dpi.Dpi().stages[2], DpiStage{});
    // The record carries the four stages and a zeroed fifth.
    EXPECT_EQ(DataAt(at::kFirstStage + 27, 4), (std::vector<uint8_t>{0, 0, 7, 0}));
    EXPECT_EQ(DataAt(at::kFirstStage + 36, 9), std::vector<uint8_t>(9, 0));
}

TEST_F(MouseProtocolTest, TheLastEnabledStageStaysOn) {
    PlugCable();
    Sync();
    std::vector<DpiStage> stages(kShownDpiStages);
    stages[2].enabled = 1;
    ASSERT_TRUE(device_.ChangeStages(stages).Ok());
    Frames();
    IDpiPart& dpi = *device_.Dpi();
    EXPECT_FALSE(dpi.SetStageEnabled(2, false).accepted);
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(dpi.SetStageEnabled(4, true).Ok());
    EXPECT_TRUE(dpi.SetStageEnabled(2, false).Ok());
    EXPECT_EQ(DataAt(at::kFirstStage + 18, 1), (std::vector<uint8_t>{0}));
    EXPECT_EQ(DataAt(at::kFirstStage + 36, 1), (std::vector<uint8_t>{1}));
}

TEST_F(MouseProtocolTest, OnlyTheReportRateIsWrittenToTheMouse) {
    PlugCable();
    Sync();
    ISettingsPart& settings = *device_.Settings();
    EXPECT_TRUE(settings.Change(mouse_setting::kPointerSpeed, 12).Ok());
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(settings.Value(mouse_setting::kPointerSpeed), 12);
    EXPECT_FALSE(settings.Change(mouse_setting::kDoubleClick, 100).accepted);
    EXPECT_FALSE(settings.Change(mouse_setting::kRate, 5).accepted);
    EXPECT_TRUE(settings.Change(mouse_setting::kRate, 4).Ok());
    EXPECT_EQ(DataAt(at::kReportRate, 1), (std::vector<uint8_t>{4}));
}

TEST_F(MouseProtocolTest, MacroImageAndItsOverflow) {
    PlugCable();
    Sync();
    MacroList macros(dataFolder_);
    ASSERT_TRUE(macros.Load());
    MacroEvent event;
    event.type = 10;
    event.button = 4;
    event.action = kActionDown;
    event.delay = 20;
    ASSERT_TRUE(macros.Add());
    ASSERT_TRUE(macros.SaveEvents(0, std::vector<MacroEvent>(10, event)));
    // 16 + 6 + 40 = 62 bytes, the block at 18.
    EXPECT_EQ(device_.WriteMacroImage().outcome, PartOutcome::kWritten);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x03, 0x01, 0x15, 0x15, 0x02}));
    const sim::SimFirmwareMemory memory = mouse_->Firmware().Memory();
    const std::vector<uint8_t> image = BuildMacroImage({std::vector<MacroEvent>(10, event)});
    ASSERT_EQ(image.size(), 62u);
    EXPECT_EQ(std::vector<uint8_t>(memory.macroMemory.begin(), memory.macroMemory.begin() + 62), image);
    EXPECT_EQ(image[16], 18);

    // Without macro memory the image is 16 events too large: nothing sent.
    mouse_->Firmware().ModifyMemory([](sim::SimFirmwareMemory& m) { m.infoBlock[6] = 0; });
    const PartResult refused = device_.WriteMacroImage();
    EXPECT_EQ(refused.outcome, PartOutcome::kRefused);
    EXPECT_EQ(refused.excess, 16);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x03}));
}

TEST_F(MouseProtocolTest, RecoilImageFromThePatternFiles) {
    PlugCable();
    Sync();
    // No pattern has events: four empty blocks, 40 bytes in one chunk.
    for (int gun = 0; gun < kRecoilGuns; ++gun) WriteGun(gun, Json::Value(Json::arrayValue));
    EXPECT_EQ(device_.Recoil()->Send().outcome, PartOutcome::kWritten);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x03, 0x01, 0x17, 0x02}));
    sim::SimFirmwareMemory memory = mouse_->Firmware().Memory();
    EXPECT_EQ(std::vector<uint8_t>(memory.block23.begin() + 16, memory.block23.begin() + 24),
              (std::vector<uint8_t>{24, 0, 28, 0, 32, 0, 36, 0}));

    // Four complete patterns: 40 + 4 x 4 x 180 = 2920 bytes in 56-byte chunks.
    Json::Value element(Json::objectValue);
    element["Action"] = "down";
    element["Button"] = 3;
    element["Delay"] = 5;
    element["Type"] = 4;
    Json::Value complete(Json::arrayValue);
    for (int e = 0; e < kRecoilBullets * kRecoilEventsPerBullet; ++e) complete.append(element);
    for (int gun = 0; gun < kRecoilGuns; ++gun) WriteGun(gun, complete);
    EXPECT_EQ(device_.Recoil()->Send().outcome, PartOutcome::kWritten);
    const std::vector<int> chunks = Chunks(Frames(), 0x17);
    ASSERT_EQ(chunks.size(), 53u);  // 52 x 56 + 8
    EXPECT_EQ(chunks.back(), 8);
    memory = mouse_->Firmware().Memory();
    EXPECT_EQ(memory.block23[2] | (memory.block23[3] << 8), 2920);

    // An image past 65535 bytes is refused and nothing is sent.
    Json::Value huge(Json::arrayValue);
    for (int e = 0; e < 16374; ++e) huge.append(Json::Value());
    WriteGun(3, huge);
    EXPECT_EQ(device_.Recoil()->Send().outcome, PartOutcome::kRefused);
    EXPECT_EQ(Commands(), (std::vector<uint8_t>{0x03}));
}

TEST_F(MouseProtocolTest, FailedDataCommandsAreFailures) {
    PlugCable();
    Sync();
    Fault(0x06, 0, sim::SimFaultKind::kStatus);
    EXPECT_EQ(device_.WriteSettingsRecord().outcome, PartOutcome::kFailed);
    Fault(0x09, 0, sim::SimFaultKind::kNoAnswer);
    EXPECT_FALSE(device_.Keys()->SetKeyAssignment(2, Factory(3)).written);
    // The second chunk of a 360-byte recoil image is refused.
    Json::Value events(Json::arrayValue);
    for (int e = 0; e < 20; ++e) events.append(Json::Value());
    for (int gun = 0; gun < kRecoilGuns; ++gun) WriteGun(gun, events);
    Fault(0x17, mouse_->Faults().Seen(0x17) + 2, sim::SimFaultKind::kStatus);
    EXPECT_EQ(device_.WriteRecoilData().outcome, PartOutcome::kFailed);
}

TEST_F(MouseProtocolTest, ThroughTheReceiverSettingsGoIn24ByteChunksAndRecoilIn56) {
    PlugReceiver();
    Sync();
    EXPECT_TRUE(device_.KeyTableValid());
    ASSERT_TRUE(device_.WriteSettingsRecord({1920, 1080}).Ok());
    EXPECT_EQ(Chunks(Frames(), 0x06), (std::vector<int>{24, 24, 18}));
    Json::Value events(Json::arrayValue);
    for (int e = 0; e < 20; ++e) events.append(Json::Value());
    for (int gun = 0; gun < kRecoilGuns; ++gun) WriteGun(gun, events);
    // 40 + 4 x 80 = 360 bytes.
    ASSERT_EQ(device_.WriteRecoilData().outcome, PartOutcome::kWritten);
    EXPECT_EQ(Chunks(Frames(), 0x17), (std::vector<int>{56, 56, 56, 56, 56, 56, 24}));

    // The link lost in the middle of the image: a failure, not written.
    Fault(0x17, mouse_->Faults().Seen(0x17) + 3, sim::SimFaultKind::kReceiverAnswer);
    EXPECT_EQ(device_.WriteRecoilData().outcome, PartOutcome::kFailed);
    // Unlinked: nothing is sent at all.
    receiver_->SetLinked(false);
    Frames();
    EXPECT_EQ(device_.WriteSettingsRecord().outcome, PartOutcome::kAway);
    EXPECT_EQ(device_.WriteKeyTable().outcome, PartOutcome::kAway);
    EXPECT_EQ(device_.WriteRecoilData().outcome, PartOutcome::kAway);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(MouseProtocolTest, TheMousesSlotAndStageEventsUpdateTheStoredRecord) {
    PlugCable();
    Sync();
    // 0x1132: DPI stage 3 chosen on the mouse, slot 2 active.
    device_.OnEventCode(0x1132, false);
    EXPECT_EQ(device_.ActiveDpiStage(), 3);
    EXPECT_EQ(device_.LastRecord()[at::kSlot], 2);
    EXPECT_EQ(device_.LastRecord()[at::kCurrentStage], 3);
    // 0x1005: slot 5; the stage stays.
    device_.OnEventCode(0x1005, false);
    EXPECT_EQ(device_.LastRecord()[at::kSlot], 5);
    EXPECT_EQ(device_.LastRecord()[at::kCurrentStage], 3);
}

TEST_F(MouseProtocolTest, ThePreviewRestsOnAStillEffectAndTicksOnAMovingOne) {
    using testing::Eventually;
    PlugCable();
    device_.SyncOnConnect();
    Frames();
    auto status = [&] { return device_.PreviewThreadStatus(); };
    // One reading of the wait: two could straddle a pass.
    auto resting = [&] {
        const WorkerThread::WaitState wait = status().wait;
        return wait.waiting && !wait.deadlineMs.has_value();
    };
    // Time moves only while the thread waits, and never past its deadline.
    auto advanceUntil = [&](auto condition) {
        return Eventually([&] {
            if (condition()) return true;
            const WorkerThread::WaitState wait = status().wait;
            const uint64_t now = clock_.NowMs();
            if (!wait.waiting) return false;
            if (!wait.deadlineMs) {
                clock_.Advance(4);
            } else if (*wait.deadlineMs > now) {
                clock_.Advance(std::min<uint64_t>(4, *wait.deadlineMs - now));
            }
            return false;
        });
    };
    light::LightSettings steady = device_.Lighting()->Light();
    steady.effect = 3;
    steady.speed = 4;
    steady.brightness = 4;
    steady.colour = {200, 0, 0};
    const uint64_t framesBefore = status().frames;
    ASSERT_TRUE(device_.Lighting()->ChangeLight(steady).Ok());
    // The change is painted (a frame at least), then the thread rests.
    ASSERT_TRUE(advanceUntil([&] { return resting() && status().frames > framesBefore; }));
    const uint64_t frames = status().frames;
    EXPECT_EQ(light::LedColour(device_.Lights().Colour(0)), (light::Rgb{200, 0, 0}));
    // A change wakes it: the new colour is painted, then it rests again.
    steady.colour = {0, 0, 200};
    ASSERT_TRUE(device_.Lighting()->ChangeLight(steady).Ok());
    ASSERT_TRUE(advanceUntil([&] { return resting() && status().frames > frames; }));
    EXPECT_EQ(light::LedColour(device_.Lights().Colour(0)), (light::Rgb{0, 0, 200}));

    // The colour cycle keeps a deadline: the next effect tick.
    light::LightSettings cycle = steady;
    cycle.effect = 1;
    ASSERT_TRUE(device_.Lighting()->ChangeLight(cycle).Ok());
    ASSERT_TRUE(advanceUntil([&] { return status().frames > frames + 3; }));
    EXPECT_TRUE(Eventually([&] {
        const WorkerThread::WaitState wait = status().wait;
        return wait.waiting && wait.deadlineMs.has_value();
    }));
    device_.StopPreviewThread();
}

}  // namespace
}  // namespace ivra
