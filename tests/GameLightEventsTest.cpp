// Light events from games: the event's effect on the selected device, one
// restore five seconds after the last event, to the effect the last
// action-0 event remembered.
#include <gtest/gtest.h>

#include <map>

#include "drivers/parts/LightingPart.h"
#include "services/GameLightEvents.h"

namespace ivra {
namespace {

// Timers that fire only when the test says so.
class HeldTimers final : public ITimerService {
public:
    // Keeps one entry per id, so setting an id again replaces the pending timer; sets counts every
    // call, and the owner pointer is ignored.
    void SetTimer(const void*, int id, uint32_t ms, Callback callback) override {
        timers[id] = {ms, std::move(callback)};
        ++sets;
    }
    void KillTimer(const void*, int id) override { timers.erase(id); }
    void KillTimers(const void*) override { timers.clear(); }
    bool IsTimerSet(const void*, int id) const override { return timers.count(id) != 0; }
    void Fire(int id) {
        // The callback is copied out first because it may kill its own timer and erase the stored
        // copy while running; Fire itself leaves the entry in place.
        Callback callback = timers.at(id).second;
        callback();
    }
    std::map<int, std::pair<uint32_t, Callback>> timers;
    int sets = 0;
};

// A device's light record; every change is counted.
class RecordLights final : public ILightingPart {
public:
    light::LightSettings Light() override { return record; }
    // Stores the settings as given and counts the call; every member below it is inert.
    ChangeResult ChangeLight(const light::LightSettings& settings) override {
        record = settings;
        ++changes;
        return {};
    }
    light::AudioLightSettings AudioLight() override { return {}; }
    ChangeResult ChangeAudioLight(const light::AudioLightSettings&) override { return {}; }
    light::LightNameLists EffectNames() override { return {}; }
    CustomPaintOutcome PaintLeds(const std::vector<int>&, std::optional<light::Rgb>) override {
        return CustomPaintOutcome::kPainted;
    }
    std::vector<uint32_t> GroupColours(int) override { return {}; }
    void SelectGroup(int) override {}
    void ShowGroup() override {}
    GroupUpload UploadGroup(int) override { return GroupUpload::kFailed; }
    bool SaveGroupAs(int) override { return false; }
    void FeedAudioSpectrum(const light::AudioBandLevels&) override {}
    void FeedScreenColours(const std::vector<uint8_t>&) override {}
    void TryEffect(int) override {}
    std::vector<std::vector<uint32_t>> PreviewFrames(std::optional<int>, size_t) override { return {}; }
    void SetStreamEveryEffect(bool) override {}
    LightStreamCounters StreamCounters() const override { return {}; }
    void StopStream() override {}

    light::LightSettings record;
    int changes = 0;
};

struct GameLightEventsTest : ::testing::Test {
    HeldTimers timers;
    RecordLights lights;
    RecordLights* selected = &lights;
    int shown = 0;
    int leftSynchronised = 0;
    // The lighting provider returns selected, which a test can set to nullptr; the other two
    // callbacks count how often the page was shown and how often synchronised lighting was left.
    GameLightEvents events{timers, [this]() -> ILightingPart* { return selected; }, [this] { ++shown; },
                           [this] { ++leftSynchronised; }};
};

TEST_F(GameLightEventsTest, SeveralEventsGiveOneRestoreToWhatTheLastActionZeroRemembered) {
    lights.record.effect = 7;
    // Action 0 saves the current effect 7 as returnEffect before switching to 12.
    events.OnEvent(0, 12);
    EXPECT_EQ(lights.record.effect, 12);
    EXPECT_EQ(lights.record.returnEffect, 7);
    events.OnEvent(1, 3);  // switches without remembering
    EXPECT_EQ(lights.record.effect, 3);
    EXPECT_EQ(lights.record.returnEffect, 7);
    events.OnEvent(2, 44);
    // Three events leave one timer, since each reuses kRestoreTimer.
    ASSERT_EQ(timers.timers.size(), 1U) << "one pending restore";
    EXPECT_EQ(timers.timers.at(GameLightEvents::kRestoreTimer).first, GameLightEvents::kRestoreMs);
    EXPECT_EQ(timers.sets, 3) << "each event starts the five seconds again";

    // The restore returns to 7 and kills its timer. Three events plus one restore give 4 changes,
    // each shown and each preceded by leaving synchronised lighting.
    timers.Fire(GameLightEvents::kRestoreTimer);
    EXPECT_EQ(lights.record.effect, 7);
    EXPECT_TRUE(timers.timers.empty());
    EXPECT_EQ(lights.changes, 4);
    EXPECT_EQ(shown, 4) << "the page shows each change";
    EXPECT_EQ(leftSynchronised, 4) << "each change takes the device out of synchronised lighting first";
}

TEST_F(GameLightEventsTest, AnEffectOutsideTheDevicesOwnReturnsToTheFirst) {
    // Each starting effect in the list gives returnEffect 1 rather than itself; the fixture's
    // record carries over between rounds.
    for (const int before : {0, 21, 29}) {
        lights.record.effect = static_cast<uint8_t>(before);
        events.OnEvent(0, 5);
        EXPECT_EQ(lights.record.returnEffect, 1) << before;
    }
}

TEST_F(GameLightEventsTest, WithoutASelectedDeviceAnEventOnlyStartsTheWaitAndTheRestoreDoesNothing) {
    // With no lighting part, only the timer is set and no callback runs, either on the event or on
    // the restore.
    selected = nullptr;
    events.OnEvent(0, 12);
    EXPECT_TRUE(timers.IsTimerSet(&events, GameLightEvents::kRestoreTimer));
    timers.Fire(GameLightEvents::kRestoreTimer);
    EXPECT_EQ(lights.changes, 0);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(leftSynchronised, 0);
}

}  // namespace
}  // namespace ivra
