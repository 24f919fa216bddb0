/*
 * Follows the focused X11 window through xcb. Start opens a Connection (its own xcb connection,
 * the root window and the interned atoms), subscribes to the root's property changes, and starts
 * Run. Run checks that _NET_SUPPORTED lists _NET_ACTIVE_WINDOW and reports the current focus. It
 * then loops: it drains queued events and polls both the xcb descriptor and wake_. Stop raises
 * wake_, joins the thread, clears the signal and drops the connection. state_, guarded by mutex_,
 * holds what Description returns, and the thread updates it.
 */
#include "programs/X11ActiveWindowWatch.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <xcb/xcb.h>

#include "base/TextHelpers.h"
#include "programs/ProcProgramInfo.h"

namespace ivra {
namespace {

// 256 words of 4 bytes each come to 1024 bytes.
constexpr uint32_t kMaxClassWords = 256;  // WM_CLASS is read up to 1 KiB

}  // namespace

struct X11ActiveWindowWatch::Connection {
    ~Connection() {
        if (xcb != nullptr) xcb_disconnect(xcb);
    }

    static std::unique_ptr<Connection> Open(const std::string& display, std::string& error) {
        auto connection = std::make_unique<Connection>();
        int screenNumber = 0;
        connection->xcb = xcb_connect(display.c_str(), &screenNumber);
        if (xcb_connection_has_error(connection->xcb) != 0) {
            error = "the X11 display " + display + " could not be opened";
            return nullptr;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->xcb));
        // xcb_connect sets screenNumber from the display string: for example ":0.1" gives 1, so
        // the iterator steps once from the first screen.
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.data == nullptr) {
            error = "the X11 display " + display + " has no such screen";
            return nullptr;
        }
        connection->root = screens.data->root;
        connection->activeWindow = connection->Atom("_NET_ACTIVE_WINDOW");
        connection->supported = connection->Atom("_NET_SUPPORTED");
        connection->wmPid = connection->Atom("_NET_WM_PID");
        // Interning with only_if_exists 0 creates any atom that is missing, so NONE here means no
        // reply came. wmPid is not checked: a missing pid only leaves WM_CLASS to name the window.
        if (connection->activeWindow == XCB_ATOM_NONE || connection->supported == XCB_ATOM_NONE) {
            error = "the X11 display " + display + " did not answer";
            return nullptr;
        }
        return connection;
    }

    xcb_atom_t Atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            xcb, xcb_intern_atom(xcb, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        // xcb replies are malloc'd and must be freed by the caller; free(nullptr) does nothing.
        std::free(reply);
        return atom;
    }

    // The property's 32-bit values (at most `words`).
    std::vector<uint32_t> Values(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t words) const {
        std::vector<uint32_t> values;
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, window, property, type, 0, words), nullptr);
        if (reply != nullptr && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The value length is in bytes, so dividing by 4 gives the count of 32-bit values. The
            // long_length argument `words` caps that count.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    std::string Text(xcb_window_t window, xcb_atom_t property) const {
        std::string text;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            xcb, xcb_get_property(xcb, 0, window, property, XCB_ATOM_STRING, 0, kMaxClassWords), nullptr);
        // A property that is absent or of another type has format 0, which leaves the text empty.
        if (reply != nullptr && reply->format == 8) {
            text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return text;
    }

    bool ActiveWindowSupported() const {
        // The supported list is read up to 4096 atoms.
        for (const uint32_t atom : Values(root, supported, XCB_ATOM_ATOM, 4096)) {
            if (atom == activeWindow) return true;
        }
        return false;
    }

    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t wmPid = XCB_ATOM_NONE;
};

X11ActiveWindowWatch::X11ActiveWindowWatch(std::string display, std::filesystem::path procRoot)
    : display_(std::move(display)), procRoot_(std::move(procRoot)),
      state_("the focused window on X11 display " + PrintableText(display_)) {}

X11ActiveWindowWatch::~X11ActiveWindowWatch() {
    Stop();
}

// The display's default screen is used (nullptr). xcb_connect returns an object even when it
// fails, so xcb_disconnect is needed on both paths.
bool X11ActiveWindowWatch::Reachable(const std::string& display) {
    if (display.empty()) return false;
    xcb_connection_t* xcb = xcb_connect(display.c_str(), nullptr);
    const bool reachable = xcb_connection_has_error(xcb) == 0;
    xcb_disconnect(xcb);
    return reachable;
}

std::string X11ActiveWindowWatch::Description() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void X11ActiveWindowWatch::SetState(std::string state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = std::move(state);
}

bool X11ActiveWindowWatch::Start(IProgramWatchSink& sink) {
    // A second Start while the thread runs does nothing and reports success.
    if (thread_.joinable()) return true;
    std::string error;
    connection_ = Connection::Open(display_, error);
    if (!connection_) {
        SetState(error + ": the focused program cannot be followed");
        return false;
    }
    // Without a wake descriptor, Stop could not interrupt the thread's blocking poll.
    if (wake_.Descriptor() < 0) {
        SetState("no event descriptor for the window watch");
        connection_.reset();
        return false;
    }
    // The root's property changes include _NET_ACTIVE_WINDOW's and, when a
    // window manager starts later, _NET_SUPPORTED's.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Without this subscription no PropertyNotify events would arrive, and the focus would be read
    // only once.
    xcb_change_window_attributes(connection_->xcb, connection_->root, XCB_CW_EVENT_MASK, &mask);
    // The flush sends the subscription before the thread starts waiting on the descriptor.
    xcb_flush(connection_->xcb);
    stopping_ = false;
    thread_ = std::thread([this, &sink] { Run(sink); });
    return true;
}

void X11ActiveWindowWatch::Stop() {
    // stopping_ is set before the raise, so the thread sees it when poll returns and it checks the
    // loop.
    stopping_ = true;
    wake_.Raise();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    // Clearing after the join means a later Start begins with the signal lowered.
    wake_.Clear();
    // The connection is dropped only after the join, because Run uses it by reference until it
    // returns.
    connection_.reset();
}

void X11ActiveWindowWatch::Run(IProgramWatchSink& sink) {
    Connection& x = *connection_;
    const std::string watching = "the focused window on X11 display " + PrintableText(display_);
    bool supported = false;
    bool reported = false;
    xcb_window_t lastWindow = XCB_WINDOW_NONE;

    const auto checkSupport = [&] {
        supported = x.ActiveWindowSupported();
        SetState(supported ? watching
                           : "the window manager on X11 display " + PrintableText(display_) +
                                 " does not say which window has the focus (no _NET_ACTIVE_WINDOW): no profile "
                                 "follows the program in use");
    };
    const auto reportActive = [&] {
        if (!supported) return;
        const std::vector<uint32_t> active = x.Values(x.root, x.activeWindow, XCB_ATOM_WINDOW, 1);
        const xcb_window_t window = active.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : active.front();
        // reported makes the first call always report, even when no window has the focus; after
        // that, only a change of window is reported.
        if (reported && window == lastWindow) return;
        reported = true;
        lastWindow = window;
        if (window == XCB_WINDOW_NONE) {
            sink.OnFocusedProgram(std::nullopt);
            return;
        }
        const std::vector<uint32_t> pid = x.Values(window, x.wmPid, XCB_ATOM_CARDINAL, 1);
        std::optional<ProgramIdentity> program;
        // The bound keeps the pid within int range before the cast.
        if (!pid.empty() && pid.front() > 0 && pid.front() <= 0x7fffffff) {
            program = ReadProgramIdentity(procRoot_, static_cast<int>(pid.front()));
        }
        // An empty identity still lets WM_CLASS name the program when there is no pid or /proc has
        // no entry for it.
        if (!program) program = ProgramIdentity{};
        // WM_CLASS: the instance and the class, each ending in a NUL.
        const std::string classes = x.Text(window, XCB_ATOM_WM_CLASS);
        // For example, "term\0Term\0" gives the instance "term" and the class "Term". Text with no
        // NUL becomes the instance only.
        const size_t end = classes.find('\0');
        program->windowInstance = ToValidUtf8(classes.substr(0, end));
        if (end != std::string::npos) {
            const std::string rest = classes.substr(end + 1);
            program->windowClass = ToValidUtf8(rest.substr(0, rest.find('\0')));
        }
        // An identity that Known rejects is reported as no program.
        sink.OnFocusedProgram(program->Known() ? program : std::nullopt);
    };

    checkSupport();
    reportActive();
    const int xcbDescriptor = xcb_get_file_descriptor(x.xcb);
    while (!stopping_.load()) {
        // xcb may already have read events into its own queue, and poll would not signal them
        // again, so the queue is drained before each wait.
        while (xcb_generic_event_t* event = xcb_poll_for_event(x.xcb)) {
            // The 0x7f mask clears the bit that marks events sent through SendEvent.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                // A window manager that starts later or changes _NET_SUPPORTED triggers a fresh
                // support check, followed by a report.
                if (change->window == x.root && change->atom == x.supported) {
                    checkSupport();
                    reportActive();
                } else if (change->window == x.root && change->atom == x.activeWindow) {
                    reportActive();
                }
            }
            std::free(event);
        }
        // A broken connection ends the thread for good, and the state tells why.
        if (xcb_connection_has_error(x.xcb) != 0) {
            SetState("the connection to X11 display " + PrintableText(display_) +
                     " was lost: the focused program is no longer followed");
            return;
        }
        std::array<pollfd, 2> waits{{{xcbDescriptor, POLLIN, 0}, {wake_.Descriptor(), POLLIN, 0}}};
        // With timeout -1 the wait lasts until X data arrives or the wake signal is raised. EINTR
        // goes back through the loop, and any other poll error ends the thread without changing
        // the state.
        if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR) return;
    }
}

}  // namespace ivra
