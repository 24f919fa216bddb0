// Sound frames from what the computer plays: a record stream on the sound
// server's monitor of the default output (looked up when connecting, and
// again whenever another default output is chosen), one channel of 32-bit
// floats at 48 kHz in fragments of 512 samples, through the frame
// builder. Works with PulseAudio and with PipeWire's PulseAudio server,
// whichever libpulse finds (PULSE_SERVER, the client configuration, the
// user's runtime folder); no server is started.
//
// The source's thread connects and then sleeps until the connection or the
// stream changes; frames are delivered from libpulse's own thread. When no
// server answers, or the server goes away, the state is kUnavailable with
// libpulse's reason and the next try comes 2 s later, then 4, 8, 16 and 30 s
// at most, until Stop. After Stop nothing of libpulse runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/Clock.h"
#include "base/WorkerThread.h"
#include "models/lighting/CompanionSources.h"
#include "models/lighting/FeedStateReporter.h"

namespace ivra::companion {

class PulseMonitorSoundSource final : public light::ISoundFrameSource {
public:
    static constexpr uint32_t kSampleRate = 48000;
    static constexpr uint32_t kFragmentSamples = 512;
    static constexpr uint32_t kFirstRetryMs = 2000;
    static constexpr uint32_t kLongestRetryMs = 30000;
    // How long a connection or a request may take before the server counts
    // as unreachable.
    static constexpr uint32_t kAnswerTimeoutMs = 10000;

    explicit PulseMonitorSoundSource(IClock& clock = DefaultSystemClock());
    ~PulseMonitorSoundSource() override;
    PulseMonitorSoundSource(const PulseMonitorSoundSource&) = delete;
    PulseMonitorSoundSource& operator=(const PulseMonitorSoundSource&) = delete;

    void Start(FrameSink frames, StateSink states) override;
    void Stop() override;
    light::FeedSourceState State() const override;

    // What the source's thread waits for now (a retry's deadline while the
    // server is unreachable); for tests and tools.
    WorkerThread::WaitState CurrentWait() const { return worker_.CurrentWait(); }

private:
    class Session;

    // One connection, held until it fails or the source stops; then the
    // pause before the next. False once stopped.
    bool Pass();
    void Report(const light::FeedSourceState& state) { state_.Report(state); }

    IClock& clock_;
    FrameSink frames_;
    light::FeedStateReporter state_;
    uint32_t retryMs_ = kFirstRetryMs;
    std::atomic<bool> delivering_{false};
    WorkerThread worker_;
};

}  // namespace ivra::companion
