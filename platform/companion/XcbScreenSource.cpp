/*
 * Reads the X11 root window about every kSamplePeriodMs on a worker thread and reports its reduced
 * colour. Each Pass connects through Capture::Open if needed, samples the root into a screen grid
 * and hands on the colour only when it changed. A lost or refused sample drops the capture and
 * waits before retrying, with a delay that doubles up to kLongestRetryMs. Capture reads through a
 * shared memory segment when the server allows it, and through the connection otherwise. mutex_
 * guards capture_ against Stop and AbortBlockingRead, which shuts the socket down so that a read
 * the worker is blocked in returns.
 */
#include "companion/XcbScreenSource.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "companion/ScreenPixelFormat.h"

namespace ivra::companion {

namespace {

// Rows read from each band of the grid when the picture comes through the
// connection (no shared memory).
constexpr uint32_t kRowsPerBandWithoutSharedMemory = 4;

// kTaken means the grid was filled. kLost means the connection failed and must be reopened.
// kRefused means the connection is alive but a request failed, and for shared memory this makes
// Sample fall back to the connection.
enum class SampleOutcome { kTaken, kLost, kRefused };

}  // namespace

// One open connection to the X server and what reading its root needs.
class XcbScreenSource::Capture {
public:
    // The segment is detached while the connection is still open, because the detach is a request
    // sent on it.
    ~Capture() {
        DropSharedMemory();
        if (xcb_) xcb_disconnect(xcb_);
    }

    // The capture of `display`, or null with `error` saying why not.
    static std::unique_ptr<Capture> Open(const std::string& display, std::string& error) {
        auto capture = std::unique_ptr<Capture>(new Capture());
        int screenNumber = 0;
        // Every early return below drops the unique_ptr, whose destructor disconnects this
        // connection.
        capture->xcb_ = xcb_connect(display.c_str(), &screenNumber);
        if (xcb_connection_has_error(capture->xcb_) != 0) {
            error = "the X display " + display + " could not be opened";
            return nullptr;
        }
        const xcb_setup_t* setup = xcb_get_setup(capture->xcb_);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        // Steps to the screen that the display name selected, such as screen 1 for ":0.1".
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        const xcb_screen_t* screen = screens.data;
        if (screen == nullptr) {
            error = "the X display " + display + " has no such screen";
            return nullptr;
        }
        capture->root_ = screen->root;
        capture->width_ = screen->width_in_pixels;
        capture->height_ = screen->height_in_pixels;

        // Finds the root visual's description and its depth; the outer loop ends once it is found.
        const xcb_visualtype_t* visual = nullptr;
        uint8_t depth = 0;
        for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0 && !visual;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == screen->root_visual) {
                    visual = visuals.data;
                    depth = depths.data->depth;
                    break;
                }
            }
        }
        uint8_t bitsPerPixel = 0;
        // Maps the depth to bits per pixel. When several formats match, the last one wins.
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
            if (formats.data->depth == depth) bitsPerPixel = formats.data->bits_per_pixel;
        }
        if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
            error = "the X screen does not use TrueColor colours, which is the only kind read";
            return nullptr;
        }
        // Only 32 bits a pixel are accepted, because AddPixelRow reads every pixel as 4 bytes.
        if ((depth != 24 && depth != 32) || bitsPerPixel != 32) {
            error = "the X screen's depth of " + std::to_string(depth) + " bits (" + std::to_string(bitsPerPixel) +
                    " bits a pixel) is not read: only 24- and 32-bit screens are";
            return nullptr;
        }
        capture->format_ = {visual->red_mask, visual->green_mask, visual->blue_mask,
                            setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST};
        // Shared memory is optional: when it fails, memory_ stays null and every sample goes
        // through the connection.
        capture->AttachSharedMemory();
        return capture;
    }

    bool UsesSharedMemory() const { return memory_ != nullptr; }
    int FileDescriptor() const { return xcb_get_file_descriptor(xcb_); }

    // Reads the root into `grid` (made for the screen's size).
    SampleOutcome Sample(light::ScreenGridBuilder& grid) {
        // Only kRefused falls back; kLost is returned as it is, since the connection itself is
        // gone.
        if (UsesSharedMemory()) {
            const SampleOutcome outcome = SampleThroughSharedMemory(grid);
            if (outcome != SampleOutcome::kRefused) return outcome;
            // The server would not write into the segment: read through the
            // connection from now on.
            DropSharedMemory();
        }
        return SampleThroughConnection(grid);
    }

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }

private:
    Capture() = default;

    // The picture rows [first, end) of grid band `band`.
    std::pair<uint32_t, uint32_t> Band(size_t band) const {
        // A band starts at ceil(b x height / rows). With 10 picture rows and 7 grid rows the
        // starts are 0, 2, 3, 5, 6, 8, 9, 10, so the bands cover each picture row once. A screen
        // with fewer rows than the grid has empty bands.
        const auto start = [this](size_t b) {
            return static_cast<uint32_t>((uint64_t{b} * height_ + light::kScreenGridRows - 1) / light::kScreenGridRows);
        };
        return {start(band), start(band + 1)};
    }

    // The segment is sized for the tallest band because one band is read into it at a time.
    uint32_t TallestBand() const {
        uint32_t tallest = 0;
        for (size_t band = 0; band < light::kScreenGridRows; ++band) {
            const auto [first, end] = Band(band);
            tallest = std::max(tallest, end - first);
        }
        return tallest;
    }

    void AttachSharedMemory() {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb_, &xcb_shm_id);
        if (extension == nullptr || extension->present == 0 || width_ == 0 || height_ == 0) return;
        const size_t bytes = size_t{width_} * 4 * TallestBand();
        // IPC_PRIVATE makes a new segment, readable and writable by this user alone.
        shmId_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmId_ < 0) return;
        void* memory = shmat(shmId_, nullptr, 0);
        // shmat reports failure as (void*)-1, not as null.
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(shmId_, IPC_RMID, nullptr);
            shmId_ = -1;
            return;
        }
        memory_ = static_cast<uint8_t*>(memory);
        segment_ = xcb_generate_id(xcb_);
        xcb_generic_error_t* error =
            xcb_request_check(xcb_, xcb_shm_attach_checked(xcb_, segment_, static_cast<uint32_t>(shmId_), 0));
        const bool attached = error == nullptr;
        std::free(error);
        // Once the server holds it, the segment goes with the last detach
        // even when this process ends without cleaning up.
        shmctl(shmId_, IPC_RMID, nullptr);
        shmId_ = -1;
        // segment_ is zeroed first, so DropSharedMemory sends no detach for a segment the server
        // never attached.
        if (!attached) {
            segment_ = 0;
            DropSharedMemory();
        }
    }

    void DropSharedMemory() {
        // The detach goes out only on a live connection, and it is flushed so it is sent before
        // any disconnect that follows.
        if (segment_ != 0 && xcb_connection_has_error(xcb_) == 0) {
            xcb_shm_detach(xcb_, segment_);
            xcb_flush(xcb_);
        }
        segment_ = 0;
        if (memory_) shmdt(memory_);
        memory_ = nullptr;
        if (shmId_ >= 0) shmctl(shmId_, IPC_RMID, nullptr);
        shmId_ = -1;
    }

    SampleOutcome Failed() const {
        return xcb_connection_has_error(xcb_) != 0 ? SampleOutcome::kLost : SampleOutcome::kRefused;
    }

    SampleOutcome SampleThroughSharedMemory(light::ScreenGridBuilder& grid) {
        // The steps come from SampleStep so that each grid cell still gets enough pixels.
        const uint32_t xStep = SampleStep(width_, light::kScreenGridColumns);
        const uint32_t yStep = SampleStep(height_, light::kScreenGridRows);
        for (size_t band = 0; band < light::kScreenGridRows; ++band) {
            const auto [first, end] = Band(band);
            if (first >= end) continue;
            xcb_generic_error_t* error = nullptr;
            // Each band is written at offset 0 of the segment, over the previous band, so its rows
            // are read before the next request. The reply carries no pixels and is only waited
            // for.
            xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
                xcb_,
                xcb_shm_get_image(xcb_, root_, 0, static_cast<int16_t>(first), width_,
                                  static_cast<uint16_t>(end - first), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
                &error);
            std::free(error);
            if (reply == nullptr) return Failed();
            std::free(reply);
            // y is the row of the whole picture; its bytes start (y - first) rows into the
            // segment.
            for (uint32_t y = first; y < end; y += yStep) {
                AddPixelRow(grid, format_, memory_ + size_t{y - first} * width_ * 4, width_, y, xStep);
            }
        }
        return SampleOutcome::kTaken;
    }

    SampleOutcome SampleThroughConnection(light::ScreenGridBuilder& grid) {
        const uint32_t xStep = SampleStep(width_, light::kScreenGridColumns);
        // All requests first, then the replies: one round trip a sample.
        std::vector<std::pair<uint32_t, xcb_get_image_cookie_t>> requests;
        for (size_t band = 0; band < light::kScreenGridRows; ++band) {
            const auto [first, end] = Band(band);
            if (first >= end) continue;
            // At most kRowsPerBandWithoutSharedMemory rows are read from a band, since each row
            // costs a request.
            const uint32_t rows = std::min(end - first, kRowsPerBandWithoutSharedMemory);
            for (uint32_t i = 0; i < rows; ++i) {
                // Evenly spread through the band, the middles of equal parts.
                const uint32_t y = first + static_cast<uint32_t>((uint64_t{2 * i + 1} * (end - first)) / (2 * rows));
                requests.emplace_back(y, xcb_get_image(xcb_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0,
                                                       static_cast<int16_t>(y), width_, 1, ~0u));
            }
        }
        SampleOutcome outcome = SampleOutcome::kTaken;
        for (const auto& [y, cookie] : requests) {
            xcb_generic_error_t* error = nullptr;
            xcb_get_image_reply_t* reply = xcb_get_image_reply(xcb_, cookie, &error);
            std::free(error);
            if (reply == nullptr) {
                // Only the first failure's kind is kept.
                if (outcome == SampleOutcome::kTaken) outcome = Failed();
                continue;  // the other replies are still collected
            }
            // A reply shorter than a full row is skipped rather than read past its end.
            if (static_cast<size_t>(xcb_get_image_data_length(reply)) >= size_t{width_} * 4) {
                AddPixelRow(grid, format_, xcb_get_image_data(reply), width_, y, xStep);
            }
            std::free(reply);
        }
        return outcome;
    }

    xcb_connection_t* xcb_ = nullptr;
    xcb_window_t root_ = 0;
    uint16_t width_ = 0;
    uint16_t height_ = 0;
    ScreenPixelFormat format_;
    // After a successful attach this is -1 again, because the segment is already marked for
    // removal.
    int shmId_ = -1;
    xcb_shm_seg_t segment_ = 0;
    uint8_t* memory_ = nullptr;
};

XcbScreenSource::XcbScreenSource(IClock& clock, std::string display)
    : clock_(clock), requestedDisplay_(std::move(display)),
      worker_("X11 screen source ended", kMainThreadStopBoundMs, 0) {}

XcbScreenSource::~XcbScreenSource() {
    worker_.Stop();
}

void XcbScreenSource::Start(ColourSink colours, StateSink states) {
    // A Start while the worker runs is ignored and keeps the first call's sinks.
    if (worker_.Running()) return;
    colours_ = std::move(colours);
    state_.SetSink(std::move(states));
    display_ = requestedDisplay_;
    // An empty requested display means $DISPLAY, read afresh at each Start.
    if (display_.empty()) {
        const char* fromEnvironment = std::getenv("DISPLAY");
        display_ = fromEnvironment ? fromEnvironment : "";
    }
    // The backoff and the last colour are reset, so the first sample of a new run is always
    // reported.
    retryMs_ = kFirstRetryMs;
    lastColour_.reset();
    SetState(light::FeedSourceState::Phase::kStarting, "connecting to the X11 screen " + display_);
    worker_.Start([this] { return Pass(); }, [this] { AbortBlockingRead(); });
}

void XcbScreenSource::Stop() {
    // The capture is dropped only after the worker has stopped, and under the lock, since
    // AbortBlockingRead reads it from another thread.
    if (!worker_.Running()) return;
    worker_.Stop();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        capture_.reset();
    }
    // The stopped state is reported before the sinks are cleared, so it is the last state they
    // get.
    SetState(light::FeedSourceState::Phase::kStopped, {});
    colours_ = {};
    state_.SetSink({});
}

light::FeedSourceState XcbScreenSource::State() const {
    return state_.State();
}

void XcbScreenSource::SetState(light::FeedSourceState::Phase phase, std::string detail) {
    state_.Report({phase, std::move(detail)});
}

void XcbScreenSource::AbortBlockingRead() {
    // A reply the worker waits for never comes once the socket is shut:
    // xcb sees the connection fail and returns.
    const std::lock_guard<std::mutex> lock(mutex_);
    // The socket is shut down rather than the connection freed, because the worker may still be
    // using the connection.
    if (capture_) ::shutdown(capture_->FileDescriptor(), SHUT_RDWR);
}

bool XcbScreenSource::Connect() {
    // display_ changes only in Start, so this case repeats with growing waits until the next
    // Start.
    if (display_.empty()) return WaitBeforeRetry("there is no X display ($DISPLAY is not set)");
    std::string error;
    std::unique_ptr<Capture> capture = Capture::Open(display_, error);
    if (!capture) return WaitBeforeRetry(error);
    // Read before the move below leaves the local pointer empty.
    const bool shared = capture->UsesSharedMemory();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        capture_ = std::move(capture);
    }
    retryMs_ = kFirstRetryMs;
    SetState(light::FeedSourceState::Phase::kRunning,
             "X11 screen " + display_ + (shared ? " (shared memory)" : " (no shared memory)"));
    return true;
}

bool XcbScreenSource::WaitBeforeRetry(const std::string& reason) {
    if (worker_.StopRequested()) return false;
    SetState(light::FeedSourceState::Phase::kUnavailable,
             reason + "; trying again in " + std::to_string(retryMs_ / 1000) + " s");
    const uint64_t deadline = clock_.NowMs() + retryMs_;
    retryMs_ = std::min(retryMs_ * 2, kLongestRetryMs);
    return WaitFor(deadline);
}

bool XcbScreenSource::WaitFor(uint64_t deadlineMs) {
    // WaitUntil can return before the deadline when woken, so the clock is checked again.
    while (clock_.NowMs() < deadlineMs) {
        if (worker_.WaitUntil(clock_, deadlineMs) == WorkerWaitOutcome::kStopped) return false;
    }
    return !worker_.StopRequested();
}

bool XcbScreenSource::Pass() {
    // Returning false ends the worker; true asks for another pass.
    if (!capture_ && !Connect()) return false;
    // Connect returned true after a full wait, so the next pass tries again.
    if (!capture_) return true;  // waited before trying again

    // The time is taken before sampling, so the period runs from the start of one sample to the
    // start of the next.
    const uint64_t sampledAt = clock_.NowMs();
    light::ScreenGridBuilder grid(capture_->Width(), capture_->Height());
    const bool shared = capture_->UsesSharedMemory();
    const SampleOutcome outcome = capture_->Sample(grid);
    // A read cut short by Stop shows up as kLost; it is not reported as a failure.
    if (worker_.StopRequested()) return false;
    if (outcome != SampleOutcome::kTaken) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            capture_.reset();
        }
        return WaitBeforeRetry(outcome == SampleOutcome::kLost
                                   ? "the connection to the X11 screen " + display_ + " was lost"
                                   : "the X server " + display_ + " refused to give the screen's picture");
    }
    // Sample may have fallen back from shared memory during this pass, so the state is updated
    // once here.
    if (shared && !capture_->UsesSharedMemory()) {
        SetState(light::FeedSourceState::Phase::kRunning, "X11 screen " + display_ + " (no shared memory)");
    }
    ++samples_;
    const light::RgbCell colour = light::ReduceScreenGrid(grid.Grid());
    // Only a changed colour is handed on, which spares the listener the same colour ten times a
    // second.
    if (!lastColour_ || *lastColour_ != colour) {
        lastColour_ = colour;
        if (colours_) colours_(light::ScreenColourOf(colour.red, colour.green, colour.blue));
    }
    return WaitFor(sampledAt + kSamplePeriodMs);
}

}  // namespace ivra::companion
