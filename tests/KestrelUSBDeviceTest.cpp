// The device base object's page lights, level steps and shown function, and
// the worker thread pattern its listeners run on.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>

#include "drivers/HeadlessDeviceView.h"
#include "drivers/KestrelUSBDevice.h"
#include "services/KindRegistry.h"
#include "base/UiLoop.h"
#include "base/WorkerThread.h"
#include "models/lighting/LightTables.h"
#include "base/DebugOutput.h"
#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"

namespace ivra {
namespace {

// A description with a page file and its key positions.
DeviceDescription PageDescription(std::string pageXml, int32_t keys) {
    DeviceDescription description;
    description.pageXml = std::move(pageXml);
    description.pageKeyCount = keys;
    return description;
}

// backend_ is declared first because device_'s DriverContext is built from it.
class DeviceTest : public ::testing::Test {
protected:
    sim::SimHidBackend backend_;
    KestrelUSBDevice device_{DriverContext(backend_)};
};

TEST(DeviceEffectStepTest, SharedStepsPaintEveryLedFromTheLightRecord) {
    sim::SimHidBackend backend;
    sim::ManualClock clock(1000);
    KestrelUSBDevice device{DriverContext(backend, clock)};
    device.SetLedCount(3);
    LightState& lights = device.Lights();
    // The record's last three values are the colour; the static step paints every LED with it,
    // packed at level 100.
    lights.SetRecord({0, 2, 4, 1, 0, 10, 20, 30});
    lights.EffectStepStatic();
    for (uint32_t led : lights.Colours()) EXPECT_EQ(led, light::PackLed({10, 20, 30}, 100));
    // Flash: toggles once the blink period (7 x 200 ms at speed 4) has passed on the device's clock.
    light::EffectStepState steps = lights.StepState();
    // Setting toggleTime to the clock's current 1000 means no time has passed yet, so the first
    // flash step neither toggles nor lights anything.
    steps.toggleTime = 1000;
    lights.SetStepState(steps);
    lights.EffectStepFlash();
    EXPECT_FALSE(lights.StepState().toggle);
    EXPECT_EQ(lights.Colour(0), 0u);
    // 1000 + 1400 = 2400, exactly one 1400 ms period, so the step toggles on, stamps the new time
    // 2400, and paints the colour.
    clock.Advance(1400);
    lights.EffectStepFlash();
    EXPECT_TRUE(lights.StepState().toggle);
    EXPECT_EQ(lights.StepState().toggleTime, 2400u);
    EXPECT_EQ(lights.Colour(2), light::PackLed({10, 20, 30}, 100));
    lights.EffectStepOff();
    EXPECT_EQ(lights.Colours(), std::vector<uint32_t>(3, 0u));
}

// Each row sets key 5 to from and steps once; both the returned level and the stored level must
// equal to.
TEST_F(DeviceTest, KeyLevelStepsFollowTheirModeAndStayInTheTable) {
    struct Case {
        bool up;
        int modeOrFine;
        uint8_t from;
        uint8_t to;
    };
    // For example, stepping down by mode 29 takes 200 to 120 where mode 0 gives 160, and stepping
    // up by mode 0 from 240 adds 40 and wraps to 24.
    const Case cases[] = {
        {false, 0, 12, 8},    {false, 0, 0, 0},    {false, 0, 2, 0},  // no wrap below 0
        {false, 0, 200, 160}, {false, 0, 100, 70}, {false, 0, 40, 30},  {false, 0, 20, 12}, {false, 29, 200, 120},
        {false, 29, 100, 50}, {false, 29, 40, 20}, {false, 29, 16, 15}, {false, 29, 0, 0},  {false, 1, 16, 15},
        {false, 1, 200, 160}, {true, 1, 200, 255}, {true, 1, 0, 0},     {true, 1, 5, 10},   {true, 1, 12, 22},
        {true, 1, 20, 35},    {true, 1, 100, 125}, {true, 0, 0, 0},     {true, 0, 16, 20},  {true, 0, 20, 28},
        {true, 0, 240, 24},  // additions wrap at 256
    };
    for (const Case& c : cases) {
        KeyLevels& levels = device_.Levels();
        levels.SetLevel(5, c.from);
        const uint8_t got = c.up ? levels.StepUp(5, c.modeOrFine) : levels.StepDown(5, c.modeOrFine);
        EXPECT_EQ(got, c.to) << (c.up ? "up " : "down ") << c.modeOrFine << " from " << int(c.from);
        EXPECT_EQ(levels.Level(5), c.to);
    }
    // Key 126 is past the table: the step returns 0 and stores nothing.
    EXPECT_EQ(device_.Levels().StepUp(126, 1), 0) << "a key outside the table changes nothing";
}

TEST_F(DeviceTest, LevelRingRotatesAndMarksLevels) {
    KeyLevels& levels = device_.Levels();
    for (size_t i = 0; i < kLevelRingSize; ++i) levels.SetMark(i, static_cast<uint8_t>(i));
    // With marks 0..size-1, rotating one way puts the last mark first; rotating the other way
    // below restores the order.
    levels.RotateRing(true);
    EXPECT_EQ(levels.Mark(0), kLevelRingSize - 1);
    EXPECT_EQ(levels.Mark(1), 0);
    levels.RotateRing(false);
    EXPECT_EQ(levels.Mark(0), 0);
    // After the two rotations the marks are back in order; FillMarked gives position 0 level 0 and
    // position 8 level 255, and leaves position 9 at 0.
    levels.FillMarked();
    EXPECT_EQ(levels.Level(0), 0);
    EXPECT_EQ(levels.Level(8), 255);
    EXPECT_EQ(levels.Level(9), 0) << "only the first nine positions";
    // Reset clears both the levels and the marks.
    levels.Reset();
    EXPECT_EQ(levels.Level(8), 0);
    EXPECT_EQ(levels.Mark(3), 0);
}

TEST_F(DeviceTest, AttachingAPageLightsItsLightPositionsWhite) {
    // The page has lights at 1 and 5; the device has two LEDs.
    HeadlessDeviceView view({3}, {1, 5}, false);
    device_.SetView(&view);
    device_.SetDescription(PageDescription("keyboard.xml", 126));
    device_.SetLedCount(2);
    // AttachPage lights, white at full level, each light position of the page that falls within
    // the device's LED count.
    device_.AttachPage();
    ASSERT_TRUE(view.Light(1).has_value());
    EXPECT_TRUE(view.Light(1)->on);
    EXPECT_EQ(view.Light(1)->colour, 0xFFFFFFu);
    EXPECT_EQ(view.Light(1)->level, 255);
    EXPECT_FALSE(view.Light(5).has_value()) << "beyond the device's LEDs";
    EXPECT_FALSE(view.Light(0).has_value()) << "the page has no light there";
    EXPECT_EQ(device_.Description().pageKeyCount, 126);
    EXPECT_EQ(device_.LedCount(), 2);

    // A page without light positions shows nothing; without a page file the
    // device has no keys and no LEDs.
    HeadlessDeviceView bare;
    KestrelUSBDevice other{DriverContext(backend_)};
    other.SetView(&bare);
    other.SetDescription(PageDescription("keyboard.xml", 0));
    other.SetLedCount(2);
    other.AttachPage();
    EXPECT_FALSE(bare.Light(0).has_value());
    EXPECT_EQ(other.LedCount(), 2);
    // An empty pageXml makes AttachPage zero both the key count and the LED count, whatever the
    // description asked for.
    other.SetDescription(PageDescription("", 126));
    other.AttachPage();
    EXPECT_EQ(other.Description().pageKeyCount, 0);
    EXPECT_EQ(other.LedCount(), 0);
}

// Calling SetLedCount again with the same count keeps the size but zeroes the colours and the
// per-LED records.
TEST_F(DeviceTest, SetLedCountWithTheSameCountOnlyClears) {
    device_.SetLedCount(3);
    LightState& lights = device_.Lights();
    lights.SetColour(1, 0x11223344);
    std::vector<LightInfo> records = lights.PerLedRecords();
    records[2][0] = 9;
    lights.SetPerLedRecords(records);
    device_.SetLedCount(3);
    uint32_t colour = lights.Colour(1);
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(lights.PerLedRecords()[2][0], 0);
    // Colour(3), one past the three LEDs, also reads as 0.
    colour = lights.Colour(3);
    EXPECT_EQ(colour, 0u);
}

TEST_F(DeviceTest, ShowingAFunctionTellsThePageWhetherTheSystemSettingsHaveTheirOwnPage) {
    // (kind, function) -> the system settings have a page of their own
    using F = DeviceFunction;
    // systemOwnPage is false only for the headset/system and mousepad/lighting rows.
    const std::tuple<uint32_t, DeviceFunction, bool> cases[] = {
        {kind::kKeyboard, F::kSystem, true},   {kind::kHeadset, F::kSystem, false},
        {kind::kMouse, F::kMacros, true},      {kind::kMouse, F::kSurround, true},
        {kind::kKeyboard, F::kCursor, true},   {kind::kKeyboard, F::kKeys, true},
        {kind::kKeyboard, F::kVoice, true},    {kind::kKeyboard, F::kMagic, true},
        {kind::kKeyboard, F::kLighting, true}, {kind::kMousePad, F::kLighting, false},
    };
    for (const auto& [deviceKind, function, systemOwnPage] : cases) {
        SCOPED_TRACE(::testing::Message() << deviceKind << "/" << static_cast<int>(function));
        auto view = HeadlessDeviceView::WithPositions(0, 0);
        const KindTraits* traits = FindKindByCode(static_cast<uint16_t>(deviceKind));
        ASSERT_NE(traits, nullptr);
        // Each kind's driver comes from its registry entry, and SetIdentity gives it the kind, so
        // the answer is decided per kind.
        DevicePtr built = traits->makeDriver(DriverContext(backend_));
        KestrelUSBDevice& device = *built;
        device.SetView(view.get());
        DeviceSlot slot;
        slot.kind = deviceKind;
        device.SetIdentity(slot);
        device.ShowFunction(function);
        EXPECT_EQ(device.ShownFunction(), function);
        EXPECT_EQ(view->Function(), (HeadlessDeviceView::ShownFunction{function, systemOwnPage}));
    }
    // A page without the function areas records nothing; the device still
    // knows what it shows.
    HeadlessDeviceView bare;
    device_.SetView(&bare);
    device_.ShowFunction(DeviceFunction::kKeys);
    EXPECT_EQ(device_.ShownFunction(), DeviceFunction::kKeys);
    EXPECT_FALSE(bare.Function().has_value());
}

TEST_F(DeviceTest, ListenerBlockedInAnInfiniteReadEndsWhenTheChannelCloses) {
    auto keyboard = std::make_shared<sim::SimKeyboard>();
    backend_.Plug(keyboard);
    std::vector<HidInterfaceEntry> entries;
    ASSERT_TRUE(backend_.Enumerate(entries));
    std::string eventPath;
    for (const auto& entry : entries) {
        if (entry.usagePage == 0x000C) eventPath = entry.path;
    }
    ASSERT_FALSE(eventPath.empty());
    ASSERT_TRUE(device_.OpenEventChannel(false, eventPath));
    // Waits up to 5000 for one reader to block in the backend, so the close below has to end a
    // read that is really blocked.
    ASSERT_TRUE(backend_.WaitForBlockedReaders(1, 5000));

    std::vector<std::string> lines;
    // The sink is removed only after the close returns, so both lines must already have been
    // written when it does, in this order.
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    device_.CloseEventChannel(false);
    SetDebugSink({});
    EXPECT_FALSE(device_.ListenerRunning(false));
    EXPECT_FALSE(device_.EventChannelOpen(false));
    EXPECT_EQ(lines, (std::vector<std::string>{debug::kCableListenerExit, debug::kThreadEnded}));
}

TEST(WorkerThreadTest, StopThatOverrunsItsBoundWritesTheTimeOutAndStillJoins) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    bool timedOutLine = false;
    SetDebugSink([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(mutex);
        if (line == debug::kThreadTimedOut) timedOutLine = true;
        changed.notify_all();
    });
    // The 10 is the bound that Stop may exceed; the pass below outlasts it on purpose.
    WorkerThread worker("worker ended", 10);
    bool inPass = false;
    // A pass that ignores the stop until the test lets it go.
    ASSERT_TRUE(worker.Start([&] {
        std::unique_lock<std::mutex> lock(mutex);
        inPass = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return true;
    }));
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return inPass; }));
    }
    WorkerStopOutcome outcome = WorkerStopOutcome::NotRunning;
    // Stop runs on its own thread because it blocks until the join; this thread waits for the
    // time-out line and then lets the pass end.
    std::thread stopper([&] { outcome = worker.Stop(); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return timedOutLine; }));
        release = true;
        changed.notify_all();
    }
    stopper.join();
    SetDebugSink({});
    // Stop reports TimedOut even though it still joined the thread.
    EXPECT_EQ(outcome, WorkerStopOutcome::TimedOut);
    EXPECT_FALSE(worker.Running());
}

TEST(UiLoopTest, SendGivesUpWhenStoppedBeforeTheOwnerTookItUp) {
    UiLoop loop;  // owned by this thread, which does not pump
    std::stop_source stop;
    std::atomic<bool> ran{false};
    bool sent = true;
    // This thread never pumps, so the task cannot be taken up; the stop, whether it comes before
    // or during Send, makes Send give up.
    std::thread sender([&] { sent = loop.Send([&] { ran = true; }, stop.get_token()); });
    stop.request_stop();
    sender.join();
    EXPECT_FALSE(sent);
    // A later pump must discard the task its sender gave up on.
    loop.Pump();
    EXPECT_FALSE(ran) << "a task its sender gave up on never runs";

    std::stop_source live;
    std::thread second([&] { sent = loop.Send([&] { ran = true; }, live.get_token()); });
    while (!ran) loop.Pump();
    second.join();
    EXPECT_TRUE(sent);
}

TEST(UiLoopTest, SendStoppedWhileTheTaskRunsWaitsForItToFinish) {
    UiLoop loop;
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    bool sent = false;
    bool finishedBeforeReturn = false;
    std::atomic<bool> taskFinished{false};
    std::thread sender([&] {
        const bool result = loop.Send(
            [&] {
                // The stop is requested only after the task has begun, so Send must still wait for
                // it and report it as sent.
                stop.request_stop();
                // A sender that left on the stop would be seen here.
                std::unique_lock<std::mutex> lock(mutex);
                // Waits up to 100 ms for returned; a Send that left early would set it, and
                // finishedBeforeReturn would then be false.
                changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return returned; });
                taskFinished = true;
            },
            stop.get_token());
        std::lock_guard<std::mutex> lock(mutex);
        sent = result;
        // Read under the mutex the task also uses, so it reflects whether the task ended before
        // Send returned.
        finishedBeforeReturn = taskFinished;
        returned = true;
        changed.notify_all();
    });
    while (!taskFinished) loop.Pump();
    sender.join();
    EXPECT_TRUE(sent) << "a task taken up before the stop runs and counts as sent";
    EXPECT_TRUE(finishedBeforeReturn) << "Send returned while its task was still running";
}

}  // namespace
}  // namespace ivra
