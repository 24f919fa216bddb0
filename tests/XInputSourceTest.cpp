#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <sys/uio.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "Eventually.h"
#include "PrivateXvfb.h"
#include "XInputSource.h"

namespace ivra {
namespace {

TEST(XInputSource, RawKeysAndButtonsBecomeInputEvents) {
    const auto a = XInputSource::TranslateKey(38, true);  // X keycode 38 = Linux 30 (A)
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->linuxKeyCode, KEY_A);
    EXPECT_TRUE(a->down);
    EXPECT_FALSE(XInputSource::TranslateKey(3, true).has_value()) << "X keycodes start at 8";

    struct Case {
        uint32_t button;
        bool taken;
        MouseButton as;
    };
    const Case cases[] = {{1, true, MouseButton::kLeft},
                          {2, true, MouseButton::kMiddle},
                          {3, true, MouseButton::kRight},
                          {4, false, {}},
                          {7, false, {}},
                          {8, true, MouseButton::kBack},
                          {9, true, MouseButton::kForward},
                          {10, false, {}}};
    for (const Case& c : cases) {
        const auto event = XInputSource::TranslateButton(c.button, false);
        ASSERT_EQ(event.has_value(), c.taken) << c.button;
        if (c.taken) {
            EXPECT_EQ(event->button, c.as) << c.button;
        }
    }
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_.empty()) unsetenv(name_);
        else setenv(name_, old_.c_str(), 1);
    }

private:
    const char* name_;
    std::string old_;
};

TEST(XInputSource, RefusesWaylandAndAMissingDisplayWithTheReason) {
    {
        ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-0");
        XInputSource source(":0");
        EXPECT_NE(source.Unavailable().find("Wayland"), std::string::npos);
        EXPECT_FALSE(source.Start([](const InputEvent&) {}));
    }
    ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnvironment session("XDG_SESSION_TYPE", "x11");
    ScopedEnvironment noDisplay("DISPLAY", nullptr);
    EXPECT_EQ(XInputSource().Unavailable(), "there is no X display ($DISPLAY is not set)");
    // A display name no X server can ever serve (no display number).
    EXPECT_EQ(XInputSource(":no-display").Unavailable(), "the X display could not be opened");
}

// Presses and releases a pointer button through the XTEST extension, as if
// the user clicked (the server treats it as the real device's click).
bool FakeClick(xcb_connection_t* xcb, uint8_t button) {
    const char* name = "XTEST";
    xcb_query_extension_reply_t* extension = xcb_query_extension_reply(
        xcb, xcb_query_extension(xcb, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const bool present = extension != nullptr && extension->present != 0;
    const uint8_t opcode = present ? extension->major_opcode : 0;
    std::free(extension);
    if (!present) return false;
    constexpr uint8_t kFakeInput = 2;
    for (const uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        // FakeInput: type, detail, time 0 (now), the rest unused for buttons.
        uint8_t request[36] = {};
        request[1] = kFakeInput;
        request[4] = type;
        request[5] = button;
        iovec parts[3] = {};
        parts[2].iov_base = request;
        parts[2].iov_len = sizeof request;
        const xcb_protocol_request_t header{1, nullptr, opcode, 1};
        xcb_send_request(xcb, 0, parts + 2, &header);
    }
    xcb_flush(xcb);
    return true;
}

// A click on another program's window: the server grabs the pointer for
// that window from the press to the release, and the release must still
// reach the source.
TEST(XInputSource, AClickOnAnotherWindowGivesBothItsPressAndItsRelease) {
    sim::PrivateXvfb server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb could not be started";
    ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnvironment session("XDG_SESSION_TYPE", "x11");

    // The other program: a window over the whole screen that takes clicks.
    xcb_connection_t* other = xcb_connect(server.Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_window_t window = xcb_generate_id(other);
    const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_EVENT_MASK, &events);
    xcb_map_window(other, window);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));  // mapped now

    std::mutex mutex;
    std::vector<InputEvent> seen;
    XInputSource source(server.Display());
    ASSERT_TRUE(source.Start([&](const InputEvent& event) {
        const std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(event);
    })) << source.Unavailable();
    ASSERT_TRUE(FakeClick(other, 1)) << "the X server has no XTEST extension";
    const bool both = testing::Eventually([&] {
        const std::lock_guard<std::mutex> lock(mutex);
        return seen.size() >= 2;
    });
    source.Stop();
    xcb_disconnect(other);
    ASSERT_TRUE(both) << seen.size() << " event(s)";
    EXPECT_EQ(seen[0].button, MouseButton::kLeft);
    EXPECT_TRUE(seen[0].down);
    EXPECT_EQ(seen[1].button, MouseButton::kLeft);
    EXPECT_FALSE(seen[1].down);
}

}  // namespace
}  // namespace ivra
