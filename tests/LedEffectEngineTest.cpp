// The engine base the mouse, the pad and the headset share: a thread that
// sleeps until the next pass that can change the colours, and counts the
// passes in between, paints what a thread waking at every tick paints.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ManualClock.h"
#include "models/lighting/HeadsetEffectEngine.h"
#include "models/lighting/LightTables.h"
#include "models/lighting/MouseEffectEngine.h"
#include "models/lighting/PadEffectEngine.h"

namespace ivra::light {
namespace {

// Each engine type gets its own factory, so the case table below can hold plain function pointers.
// Every engine is built on the clock it is handed.
template <typename Engine>
std::unique_ptr<LedEffectEngine> Make(IClock& clock) {
    return std::make_unique<Engine>(clock);
}

TEST(LedEffectEngineTest, SleepingUntilTheNextChangePaintsWhatEveryTickPaints) {
    // Each case picks an engine, an effect number and a speed. The overlays flag adds a per-key
    // list over the effect.
    const struct {
        const char* name;
        std::unique_ptr<LedEffectEngine> (*make)(IClock&);
        uint8_t effect;
        uint8_t speed;
        bool overlays;
    } cases[] = {
        {"pad wave, slowest", &Make<PadEffectEngine>, 0, 0, false},
        {"pad ripple pairs", &Make<PadEffectEngine>, 7, 3, false},
        {"mouse breathing", &Make<MouseEffectEngine>, 2, 2, false},
        {"headset comet", &Make<HeadsetEffectEngine>, 6, 1, false},
        {"headset flash", &Make<HeadsetEffectEngine>, 4, 4, false},
        {"pad steady with a breathing LED", &Make<PadEffectEngine>, 3, 2, true},
    };
    constexpr uint64_t kTicks = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // There are two clocks, so each engine reads its own time. The sleepy engine's clock moves
        // only on the ticks where it wakes.
        sim::ManualClock everyClock;
        sim::ManualClock sleepyClock;
        auto every = c.make(everyClock);
        auto sleepy = c.make(sleepyClock);
        LightInfo record{};
        record[info::kSelectItem] = c.effect;
        record[info::kLight] = 4;
        record[info::kSpeed] = c.speed;
        record[info::kFx] = 1;
        record[info::kMultiColor] = 1;
        every->Restart(record);
        sleepy->Restart(record);
        if (c.overlays) {
            LightInfo breathing = record;
            breathing[info::kSelectItem] = 2;  // a breathing LED over the effect
            // The list has 15 records and only position 3 holds one. That record is the effect's
            // record turned to breathing.
            std::vector<LightInfo> list(15, LightInfo{});
            list[3] = breathing;
            every->SetPerKeyList(list);
            sleepy->SetPerKeyList(list);
        }
        std::vector<uint32_t> a(15, 0);
        std::vector<uint32_t> b(15, 0);
        uint64_t wakes = 0;
        uint64_t next = 0;
        for (uint64_t tick = 0; tick < kTicks; ++tick) {
            // The clock is advanced by the gap to TickStartMs(tick), so both engines see the same
            // start time for a tick whichever ticks they slept through.
            everyClock.Advance(TickStartMs(tick) - everyClock.NowMs());
            every->Pass(a);
            if (tick == next) {
                sleepyClock.Advance(TickStartMs(tick) - sleepyClock.NowMs());
                sleepy->Pass(b);
                ++wakes;
                // The pass just run counts as the first of `ahead`, so only ahead - 1 are skipped.
                // For example, ahead = 3 at tick 10 skips 2 passes (ticks 11 and 12) and wakes at
                // 13. The colours are compared only on waking ticks, because b is not repainted in
                // between.
                const unsigned ahead = sleepy->PassesUntilChange();
                sleepy->SkipPasses(ahead - 1);
                next = tick + ahead;
                EXPECT_EQ(a, b) << "at tick " << tick;
            }
        }
        // With 400 ticks, this holds only if the engine wakes on fewer than 100 of them. The case
        // with a breathing LED over the effect is not held to this bound.
        if (!c.overlays) {
            EXPECT_LT(wakes * 4, kTicks) << "it sleeps through most ticks";
        }
    }
}

}  // namespace
}  // namespace ivra::light
