/*
 * Tests the X11 screen-colour source against a private Xvfb server whose root background another
 * client paints, with a manual clock that only moves when a test advances it. Painter sets what
 * the screen shows. Received collects what the source hands on from its own thread. WaitsUntil
 * waits for the source's worker to sit waiting for a given clock deadline, which shows that a step
 * has finished while the clock stands still. Each test follows the same order: start the server,
 * paint, start the source, move the clock, call ClockMoved, check, and stop.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "Eventually.h"
#include "ManualClock.h"
#include "PrivateXvfb.h"
#include "companion/XcbScreenSource.h"

namespace ivra::companion {
namespace {

using Phase = light::FeedSourceState::Phase;

// The screen as another program paints it: the root's background.
class Painter {
public:
    // A second, separate client of the server, so that painting the screen does not go through the
    // source's own connection.
    explicit Painter(const std::string& display) : xcb_(xcb_connect(display.c_str(), nullptr)) {}
    ~Painter() { xcb_disconnect(xcb_); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // `pixel` as the screen stores it (0xRRGGBB on a 24-bit TrueColor screen).
    void PaintAll(uint32_t pixel) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data;
        xcb_change_window_attributes(xcb_, screen->root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(xcb_, 0, screen->root, 0, 0, 0, 0);
        // The reply to a round trip comes only after the server has handled the requests before
        // it, so the repaint is done when PaintAll returns; the reply is freed at once.
        std::free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr));  // painted now
    }

private:
    xcb_connection_t* xcb_;
};

// What a source handed on, from its thread.
struct Received {
    // The sinks run on the source's thread while the test reads, so every push and every read of
    // `colours` takes this lock.
    std::mutex mutex;
    std::vector<light::ScreenColour> colours;
    std::vector<light::FeedSourceState> states;

    light::IScreenColourSource::ColourSink Colours() {
        return [this](const light::ScreenColour& colour) {
            const std::lock_guard<std::mutex> lock(mutex);
            colours.push_back(colour);
        };
    }
    light::IScreenColourSource::StateSink States() {
        return [this](const light::FeedSourceState& state) {
            const std::lock_guard<std::mutex> lock(mutex);
            states.push_back(state);
        };
    }
    size_t ColourCount() {
        const std::lock_guard<std::mutex> lock(mutex);
        return colours.size();
    }
    light::ScreenColour LastColour() {
        const std::lock_guard<std::mutex> lock(mutex);
        return colours.back();
    }
};

// True once the worker is waiting with exactly `deadlineMs` as its deadline; with a still clock
// this is the sign that the sample before it is complete.
bool WaitsUntil(const XcbScreenSource& source, uint64_t deadlineMs) {
    return testing::Eventually([&] {
        const WorkerThread::WaitState wait = source.CurrentWait();
        return wait.waiting && wait.deadlineMs == deadlineMs;
    });
}

// One colour read, with and without the shared-memory extension.
TEST(XcbScreenSource, DeliversThePaintedColourWithAndWithoutSharedMemory) {
    struct Case {
        std::vector<std::string> serverArguments;
        std::string how;
    };
    // With no extra arguments Xvfb keeps MIT-SHM; "-extension MIT-SHM" turns it off, and the
    // state's detail must name which path was taken.
    const Case cases[] = {{{}, "(shared memory)"}, {{"-extension", "MIT-SHM"}, "(no shared memory)"}};
    for (const Case& c : cases) {
        sim::PrivateXvfb server("320x240x24", c.serverArguments);
        ASSERT_FALSE(server.Display().empty()) << "Xvfb could not be started";
        Painter painter(server.Display());
        painter.PaintAll(0x3080c0);

        sim::ManualClock clock(1000);
        Received received;
        XcbScreenSource source(clock, server.Display());
        source.Start(received.Colours(), received.States());
        ASSERT_TRUE(testing::Eventually([&] { return received.ColourCount() == 1; })) << c.how;
        EXPECT_EQ(received.LastColour(), light::ScreenColourOf(0x30, 0x80, 0xc0)) << c.how;
        EXPECT_EQ(source.State(),
                  (light::FeedSourceState{Phase::kRunning, "X11 screen " + server.Display() + " " + c.how}));
        source.Stop();
        EXPECT_EQ(source.State().phase, Phase::kStopped);
    }
}

TEST(XcbScreenSource, SamplesAtMostTenTimesASecondAndHandsOnlyChangesOn) {
    sim::PrivateXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb could not be started";
    Painter painter(server.Display());
    painter.PaintAll(0xff0000);

    sim::ManualClock clock(1000);
    Received received;
    XcbScreenSource source(clock, server.Display());
    source.Start(received.Colours(), received.States());
    ASSERT_TRUE(testing::Eventually([&] { return received.ColourCount() == 1; }));
    // The next sample waits for 100 ms to pass on the clock, which stands still.
    ASSERT_TRUE(WaitsUntil(source, 1100));
    EXPECT_EQ(source.SamplesTaken(), 1u);

    // The same picture again: sampled, not handed on.
    clock.Advance(100);
    // Moving the clock alone does not wake the source; ClockMoved tells it to look again, and it
    // then samples at 1100 and waits for 1200.
    source.ClockMoved();
    ASSERT_TRUE(WaitsUntil(source, 1200));
    EXPECT_EQ(source.SamplesTaken(), 2u);
    EXPECT_EQ(received.ColourCount(), 1u);

    painter.PaintAll(0x0000ff);
    // Repainting does not move the deadline; only the clock advancing to 1200 brings the third
    // sample and the blue colour.
    EXPECT_TRUE(WaitsUntil(source, 1200)) << "a repaint does not make the source sample early";
    clock.Advance(100);
    source.ClockMoved();
    ASSERT_TRUE(testing::Eventually([&] { return received.ColourCount() == 2; }));
    EXPECT_EQ(received.LastColour(), light::ScreenColourOf(0, 0, 0xff));
    EXPECT_EQ(source.SamplesTaken(), 3u);

    source.Stop();
    const size_t statesAtStop = received.states.size();
    clock.Advance(1000);
    painter.PaintAll(0x00ff00);
    // After Stop the worker is not waiting, and neither a later clock nor a repaint brings another
    // sample, colour or state.
    EXPECT_FALSE(source.CurrentWait().waiting);
    EXPECT_EQ(source.SamplesTaken(), 3u) << "no sampling after Stop";
    EXPECT_EQ(received.ColourCount(), 2u);
    EXPECT_EQ(received.states.size(), statesAtStop);
}

TEST(XcbScreenSource, ALostServerIsTriedAgainAfterGrowingPauses) {
    sim::PrivateXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb could not be started";
    sim::ManualClock clock(0);
    Received received;
    XcbScreenSource source(clock, server.Display());
    source.Start(received.Colours(), received.States());
    // The clock starts at 0, so the first sample is taken at 0 and the next is due at 100.
    ASSERT_TRUE(WaitsUntil(source, 100));

    server.Stop();
    clock.Advance(100);
    source.ClockMoved();
    // The failed sample at 100 plus the first 2 s pause gives 2100.
    ASSERT_TRUE(WaitsUntil(source, 2100)) << "first pause: 2 s";
    EXPECT_EQ(source.State().phase, Phase::kUnavailable);
    EXPECT_NE(source.State().detail.find("was lost"), std::string::npos) << source.State().detail;
    // Each attempt fails to connect and doubles the pause, up to 30 s.
    uint64_t previous = 2100;
    for (const uint64_t deadline : {6100, 14100, 30100, 60100, 90100}) {
        // Moves the clock exactly to the previous deadline. The pauses run 4, 8 and 16 s, then
        // stay at the 30 s cap: 2100+4000=6100, +8000=14100, +16000=30100, +30000=60100 and 90100.
        clock.Advance(previous - clock.NowMs());
        source.ClockMoved();
        ASSERT_TRUE(WaitsUntil(source, deadline)) << deadline;
        EXPECT_NE(source.State().detail.find("could not be opened"), std::string::npos) << source.State().detail;
        previous = deadline;
    }
    source.Stop();
    EXPECT_EQ(source.State().phase, Phase::kStopped);
}

TEST(XcbScreenSource, ScreensThatAreNotTrueColourOfThirtyTwoBitPixelsAreRefusedWithTheReason) {
    struct Case {
        std::string screen;
        std::string reason;
    };
    // An 8-bit screen is refused as not TrueColor, and a 16-bit one for its depth; both wait for
    // the first retry at 2000 and hand on no colour.
    const Case cases[] = {{"320x240x8", "TrueColor"}, {"320x240x16", "depth of 16 bits"}};
    for (const Case& c : cases) {
        sim::PrivateXvfb server(c.screen);
        ASSERT_FALSE(server.Display().empty()) << "Xvfb could not be started";
        sim::ManualClock clock(0);
        Received received;
        XcbScreenSource source(clock, server.Display());
        source.Start(received.Colours(), received.States());
        ASSERT_TRUE(WaitsUntil(source, 2000)) << c.screen;
        EXPECT_EQ(source.State().phase, Phase::kUnavailable);
        EXPECT_NE(source.State().detail.find(c.reason), std::string::npos) << source.State().detail;
        EXPECT_EQ(received.ColourCount(), 0u);
        source.Stop();
    }
}

}  // namespace
}  // namespace ivra::companion
