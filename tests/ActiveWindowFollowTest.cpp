// The focused window on X11 chooses the keyboard's profile: a private X
// server with openbox, two windows of programs of our own taking the focus
// in turn, the window watch, the switcher and the simulated keyboard
// behind the device service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include "ChildProgram.h"
#include "Eventually.h"
#include "FollowingKeyboard.h"
#include "PrivateXvfb.h"
#include "programs/ProgramWatches.h"
#include "programs/X11ActiveWindowWatch.h"

namespace ivra {
namespace {

using std::chrono::milliseconds;
using testing::ChildProgram;

// Whether the window manager on `display` announces _NET_ACTIVE_WINDOW.
bool WindowManagerReady(const std::string& display) {
    // Connects anew on every call; xcb_connect returns a connection object even when it fails, so
    // errors are read with xcb_connection_has_error and the object is disconnected either way.
    xcb_connection_t* xcb = xcb_connect(display.c_str(), nullptr);
    bool ready = false;
    if (xcb_connection_has_error(xcb) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
        // Interns without only_if_exists, so the atom is created when missing; a failed reply
        // gives XCB_ATOM_NONE.
        const auto atom = [xcb](const char* name) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                xcb, xcb_intern_atom(xcb, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
            const xcb_atom_t value = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
            std::free(reply);
            return value;
        };
        const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
        // Reads up to 4096 32-bit values of _NET_SUPPORTED on the root window; an unset property
        // gives an empty value and so false.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            xcb, xcb_get_property(xcb, 0, root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr);
        if (reply != nullptr) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length is in bytes, so dividing by 4 counts the atoms; ready stays true
            // once the active-window atom is found.
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) ready = ready || atoms[i] == active;
        }
        std::free(reply);
    }
    xcb_disconnect(xcb);
    return ready;
}

class ActiveWindowFollowTest : public ::testing::Test {
protected:
    // Order matters: Xvfb starts with the fixture, openbox must announce _NET_ACTIVE_WINDOW before
    // the two windows appear so it manages them, and each test window's first output line is the
    // window id given to xdotool.
    void SetUp() override {
        ASSERT_FALSE(xvfb_.Display().empty()) << "Xvfb did not start";
        openbox_ = std::make_unique<ChildProgram>(std::vector<std::string>{"openbox"}, Environment());
        ASSERT_TRUE(testing::Eventually([this] { return WindowManagerReady(xvfb_.Display()); }))
            << "openbox did not start";
        game_ = std::make_unique<ChildProgram>(std::vector<std::string>{IVRA_TEST_WINDOW_PATH, "ivra-game", "IvraGame"},
                                               Environment());
        editor_ = std::make_unique<ChildProgram>(
            std::vector<std::string>{IVRA_TEST_WINDOW_PATH, "ivra-editor", "IvraEditor"}, Environment());
        gameWindow_ = game_->ReadLine();
        editorWindow_ = editor_->ReadLine();
        ASSERT_FALSE(gameWindow_.empty());
        ASSERT_FALSE(editorWindow_.empty());
    }

    // The children get only DISPLAY from this list.
    std::vector<std::pair<std::string, std::string>> Environment() const { return {{"DISPLAY", xvfb_.Display()}}; }

    // Gives the window the focus; returns when the window manager did.
    std::chrono::steady_clock::time_point Activate(const std::string& window) {
        // --sync makes xdotool return once the window has the focus, so the time taken after it is
        // when the focus really moved.
        const std::string command = "DISPLAY='" + xvfb_.Display() + "' xdotool windowactivate --sync " + window;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return std::chrono::steady_clock::now();
    }

    // Declared first, so the X server is constructed before the programs and destroyed after them.
    sim::PrivateXvfb xvfb_;
    std::unique_ptr<ChildProgram> openbox_;
    std::unique_ptr<ChildProgram> game_;
    std::unique_ptr<ChildProgram> editor_;
    std::string gameWindow_;
    std::string editorWindow_;
};

TEST_F(ActiveWindowFollowTest, TheKeyboardFollowsTheFocusedProgramAndIgnoresAFlicker) {
    // Linked by its window class, in another case.
    testing::FollowingKeyboard keyboard({"ivragame"});
    // The editor holds the focus before the watch starts, so the first switch seen is the move to
    // the game.
    Activate(editorWindow_);
    // Frames are counted from here, after the keyboard's own setup, so the end check sees only the
    // switches' frames.
    const uint64_t framesBefore = keyboard.FramesReceived();

    ProgramWatchEnvironment environment;
    environment.display = xvfb_.Display();
    std::unique_ptr<IProgramWatch> watch = MakeProgramWatch(environment);
    ASSERT_EQ(watch->Mode(), ProgramWatchMode::kActiveWindow) << watch->Description();
    EXPECT_EQ(watch->Description(), "the focused window on X11 display " + xvfb_.Display());
    watch->SetLinkedNames(keyboard.Switcher().LinkedNames());
    ASSERT_TRUE(watch->Start(keyboard.Switcher()));

    // window refers to the fixture's members, which outlive the loop.
    const struct {
        const std::string& window;
        std::string profileId;
    } changes[] = {
        {gameWindow_, keyboard.LinkedId()},
        {editorWindow_, keyboard.FirstId()},
        {gameWindow_, keyboard.LinkedId()},
    };
    size_t count = 0;
    for (const auto& change : changes) {
        const auto changed = Activate(change.window);
        // Each focus move adds exactly one activation: after the first move one, after the second
        // two.
        ASSERT_TRUE(keyboard.AwaitActivations(++count)) << "no switch after focus moved to " << change.window;
        const auto activation = keyboard.Activations().back();
        EXPECT_EQ(activation.profileId, change.profileId);
        // The switch must come within 500 ms of the focus move, yet not before half of kSettleMs,
        // so a switcher that reacts without waiting for the focus to settle fails.
        EXPECT_LT(activation.done - changed, milliseconds(500)) << "followed too slowly";
        EXPECT_GE(activation.done - changed, milliseconds(ProgramProfileSwitcher::kSettleMs / 2))
            << "switched before the focus settled";
    }
    EXPECT_EQ(keyboard.BoundProfileId(), keyboard.LinkedId());

    // A flicker to the editor and back while the game has the focus: once
    // the focus then moves to the editor for good, the only switch is that.
    Activate(editorWindow_);
    // The editor keeps the focus for 100 ms before the game takes it back; the expected list shows
    // that this neither switches to the editor nor switches back to the game.
    std::this_thread::sleep_for(milliseconds(100));
    Activate(gameWindow_);
    Activate(editorWindow_);
    ASSERT_TRUE(keyboard.AwaitActivations(4));
    EXPECT_EQ(keyboard.ActivatedIds(), (std::vector<std::string>{keyboard.LinkedId(), keyboard.FirstId(),
                                                                 keyboard.LinkedId(), keyboard.FirstId()}));
    EXPECT_EQ(keyboard.BoundProfileId(), keyboard.FirstId());

    // Stopped before counting, so no switch can add frames after the count.
    watch->Stop();
    // Each switch sent one apply's frames, none twice.
    const uint64_t framesOfSwitches = keyboard.FramesReceived() - framesBefore;
    // Four switches of one apply's frames each: with 3 frames per apply, 12 frames, and a switch
    // sent twice would give more.
    EXPECT_EQ(framesOfSwitches, 4 * keyboard.FramesOfOneApply());
}

// Counts every report; atomic because the test thread reads it after the watch ran.
class RecordingSink final : public IProgramWatchSink {
public:
    void OnFocusedProgram(std::optional<ProgramIdentity>) override { ++reports; }
    void OnRunningPrograms(std::vector<ProgramIdentity>) override { ++reports; }
    std::atomic<int> reports{0};
};

// Without a window manager that names the focused window the watch says so
// and reports nothing; a Wayland session or an X server that does not answer
// leads the factory to the process watches.
TEST(ActiveWindowWatchTest, WithoutTheWindowManagersHelpOrAnXServerNothingIsFollowedByWindow) {
    // No window manager runs on this server, so _NET_SUPPORTED never names the active window.
    sim::PrivateXvfb xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
    X11ActiveWindowWatch watch(xvfb.Display());
    RecordingSink sink;
    ASSERT_TRUE(watch.Start(sink));
    EXPECT_TRUE(testing::Eventually([&] {
        return watch.Description().find("does not say which window has the focus") != std::string::npos;
    })) << watch.Description();
    watch.Stop();
    // The watch never reported anything, not even an empty focus.
    EXPECT_EQ(sink.reports.load(), 0);

    // A Wayland display takes precedence over an answering X display, and an X display that does
    // not answer is treated like no display.
    const struct {
        const char* name;
        std::string display;
        std::string wayland;
        ProgramWatchMode mode;
    } cases[] = {
        {"X11", xvfb.Display(), "", ProgramWatchMode::kActiveWindow},
        {"a Wayland session", xvfb.Display(), "wayland-0", ProgramWatchMode::kProcessScan},
        {"no X server there", ":4095", "", ProgramWatchMode::kProcessScan},
        {"no display", "", "", ProgramWatchMode::kProcessScan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramWatchEnvironment environment;
        environment.display = c.display;
        environment.waylandDisplay = c.wayland;
        environment.forbidProcessEvents = true;
        EXPECT_EQ(MakeProgramWatch(environment)->Mode(), c.mode);
    }
}

}  // namespace
}  // namespace ivra
