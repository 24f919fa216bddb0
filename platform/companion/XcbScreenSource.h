// The screen colour from an X11 screen: a connection of its own to the X
// server samples the root window at most ten times a second between Start
// and Stop, reduces it to one colour and hands the colour on when it
// changed (and the first one after Start).
//
// The picture is read a band of the grid at a time into one SysV
// shared-memory segment the server writes into (MIT-SHM). Where the segment
// cannot be attached (a display on another machine), single rows of each
// band are read through the connection instead, which keeps the traffic
// small. Only 24- and 32-bit TrueColor screens are read; others are refused
// with the reason.
//
// A lost connection, or a display that cannot be opened, makes the source
// unavailable; it tries again after 2 s, 4 s, ... up to 30 s until stopped.
// Under Wayland the root window of Xwayland is black: the desktop portal's
// screen cast is the source to use there.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "base/WorkerThread.h"
#include "models/lighting/CompanionSources.h"
#include "models/lighting/FeedStateReporter.h"
#include "models/lighting/ScreenColourReducer.h"

namespace ivra::companion {

class XcbScreenSource final : public light::IScreenColourSource {
public:
    static constexpr uint32_t kSamplePeriodMs = 100;
    static constexpr uint32_t kFirstRetryMs = 2000;
    static constexpr uint32_t kLongestRetryMs = 30000;

    // `display`: the X display to read (":1"); empty for $DISPLAY.
    explicit XcbScreenSource(IClock& clock, std::string display = {});
    ~XcbScreenSource() override;
    XcbScreenSource(const XcbScreenSource&) = delete;
    XcbScreenSource& operator=(const XcbScreenSource&) = delete;

    // A second Start while running is ignored.
    void Start(ColourSink colours, StateSink states) override;
    void Stop() override;
    light::FeedSourceState State() const override;

    // Samples taken since construction (for tests and tools).
    uint64_t SamplesTaken() const { return samples_.load(); }
    // Whether the source waits, and until when on its clock: for the next
    // sample, or before trying again (for tests and tools).
    WorkerThread::WaitState CurrentWait() const { return worker_.CurrentWait(); }
    // Tells the source its clock moved on (a test's manual clock): a wait
    // whose time has come ends now instead of at its next look at the clock.
    void ClockMoved() { worker_.Wake(); }

    class Capture;

private:
    bool Pass();
    bool Connect();
    bool WaitBeforeRetry(const std::string& reason);
    // Waits until the clock reaches `deadlineMs`; false when stopped.
    bool WaitFor(uint64_t deadlineMs);
    void SetState(light::FeedSourceState::Phase phase, std::string detail);
    void AbortBlockingRead();

    IClock& clock_;
    const std::string requestedDisplay_;
    std::string display_;  // the one in use
    ColourSink colours_;

    mutable std::mutex mutex_;  // guards capture_ (read by the stopping thread)
    light::FeedStateReporter state_;
    std::unique_ptr<Capture> capture_;

    // The worker's own.
    uint32_t retryMs_ = kFirstRetryMs;
    std::optional<light::RgbCell> lastColour_;

    std::atomic<uint64_t> samples_{0};
    WorkerThread worker_;
};

}  // namespace ivra::companion
