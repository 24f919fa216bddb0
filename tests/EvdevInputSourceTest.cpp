/*
 * Checks EvdevInputSource in three ways. First, the static Translate, which turns one raw evdev
 * (type, code, value) triple into an InputEvent and reports whether it took the triple. Second, a
 * live source that reads a FIFO made in a temporary folder and whose reader thread hands
 * translated events to the Start callback. Third, the refusal paths, where Unavailable() gives the
 * reason and Start returns false. The live test shares a vector between the reader's callback and
 * the test thread, so a mutex and a condition variable guard it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "EvdevInputSource.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

TEST(EvdevInputSource, TranslatesKeysAndButtonsAndLeavesTheRest) {
    // One raw triple and what Translate must make of it; kind and down are checked only when taken
    // is true, and button only for mouse buttons.
    struct Case {
        uint16_t type;
        uint16_t code;
        int32_t value;
        bool taken;
        InputEvent::Kind kind;
        bool down;
        MouseButton button;
    };
    const Case cases[] = {
        {EV_KEY, KEY_A, 1, true, InputEvent::Kind::kKey, true, MouseButton::kLeft},
        {EV_KEY, KEY_A, 2, true, InputEvent::Kind::kKey, true, MouseButton::kLeft},  // auto-repeat: a press
        {EV_KEY, KEY_A, 0, true, InputEvent::Kind::kKey, false, MouseButton::kLeft},
        {EV_KEY, BTN_RIGHT, 1, true, InputEvent::Kind::kMouseButton, true, MouseButton::kRight},
        {EV_KEY, BTN_SIDE, 0, true, InputEvent::Kind::kMouseButton, false, MouseButton::kBack},
        {EV_KEY, BTN_EXTRA, 1, true, InputEvent::Kind::kMouseButton, true, MouseButton::kForward},
        {EV_KEY, BTN_TRIGGER, 1, false, {}, false, {}},  // a joystick button
        {EV_REL, REL_X, 5, false, {}, false, {}},
        {EV_SYN, SYN_REPORT, 0, false, {}, false, {}},
    };
    for (const Case& c : cases) {
        InputEvent event;
        // ASSERT stops at the first wrong acceptance, and the streamed code names the failing row.
        ASSERT_EQ(EvdevInputSource::Translate(c.type, c.code, c.value, event), c.taken) << c.code;
        if (!c.taken) continue;
        EXPECT_EQ(event.kind, c.kind) << c.code;
        EXPECT_EQ(event.down, c.down) << c.code;
        if (c.kind == InputEvent::Kind::kMouseButton) {
            EXPECT_EQ(event.button, c.button) << c.code;
        }
    }
    InputEvent a;
    EvdevInputSource::Translate(EV_KEY, KEY_A, 1, a);
    // A key press also carries an optional scan code; for KEY_A it must be present and equal 0x1E.
    ASSERT_TRUE(a.scan.has_value());
    EXPECT_EQ(a.scan->scanCode, 0x1E);
}

TEST(EvdevInputSource, DeliversWhatANodeReportsAndStopsAtOnce) {
    sim::TemporaryFolder folder;
    const std::string node = (folder.Path() / "event0").string();
    ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
    // The pipe stands in for an event node.
    EvdevInputSource source({node}, [](int) { return true; });
    EXPECT_EQ(source.Unavailable(), "");

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<InputEvent> events;
    ASSERT_TRUE(source.Start([&](const InputEvent& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        arrived.notify_all();
    }));
    // Opening a FIFO for writing blocks until a reader has it open, so this returns only once the
    // started source holds the read end.
    const int writer = ::open(node.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // Three records go in: a KEY_B press, a SYN_REPORT that Translate leaves, and a BTN_LEFT
    // release, so exactly two events must arrive.
    const input_event raw[] = {{{}, EV_KEY, KEY_B, 1}, {{}, EV_SYN, SYN_REPORT, 0}, {{}, EV_KEY, BTN_LEFT, 0}};
    ASSERT_EQ(::write(writer, raw, sizeof raw), static_cast<ssize_t>(sizeof raw));
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked under the lock, and the five seconds bound the wait if the
        // reader delivers fewer events.
        ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return events.size() == 2; }));
        EXPECT_EQ(events[0].linuxKeyCode, KEY_B);
        EXPECT_EQ(events[1].kind, InputEvent::Kind::kMouseButton);
    }
    source.Stop();  // with the writer still open: the stop wakes the reader
    ::close(writer);
}

TEST(EvdevInputSource, SaysWhyWhenNothingCanBeRead) {
    EvdevInputSource source({"/nonexistent/event9"});
    EXPECT_EQ(source.Unavailable(), "/nonexistent/event9 may not be read");
    EXPECT_FALSE(source.Start([](const InputEvent&) {}));
}

// Nodes that are not input devices would be read as endless made-up events
// (/dev/zero) or block: each is refused.
TEST(EvdevInputSource, RefusesNodesThatAreNotInputDevices) {
    sim::TemporaryFolder folder;
    const std::string pipe = (folder.Path() / "event0").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string file = (folder.Path() / "event1").string();
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    // Two character devices, a FIFO and an empty regular file each must give the same message and
    // a refused Start.
    for (const std::string& node : {std::string("/dev/zero"), std::string("/dev/urandom"), pipe, file}) {
        EvdevInputSource source({node});
        EXPECT_EQ(source.Unavailable(), node + " is not an input device (it does not answer the input device queries)");
        EXPECT_FALSE(source.Start([](const InputEvent&) {}));
    }
}

}  // namespace
}  // namespace ivra
