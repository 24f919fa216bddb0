/*
 * Records what the computer plays from the default output's monitor through libpulse's threaded
 * main loop and turns it into sound frames. Each Pass on the source's worker thread builds a
 * Session. The Session connects a context, asks for server info, looks up the default sink's
 * monitor, opens a float record stream and subscribes to server changes. libpulse callbacks only
 * wake the worker, which then rereads the state under the loop lock. Frames go from libpulse's
 * thread through the builder to frames_, and only while delivering_ is set. The Session is
 * destroyed at the end of its block in Pass, which joins libpulse's thread, before any retry pause
 * begins.
 */
#include "companion/PulseMonitorSoundSource.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "companion/SoundFrameBuilder.h"

namespace ivra::companion {

using light::FeedSourceState;
using Phase = light::FeedSourceState::Phase;

namespace {

// libpulse may hand back null for names it does not know; these become empty strings so they can
// be joined and compared.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

// One connection to the server with its record stream. Callbacks run on
// libpulse's thread with the main loop locked; each one that may change
// what the source's thread waits for wakes it.
class PulseMonitorSoundSource::Session {
public:
    explicit Session(PulseMonitorSoundSource& owner) : owner_(owner), builder_(kSampleRate) {}

    // Callbacks are cleared under the lock before disconnecting, so none reaches this Session
    // while it is torn down. When Open failed before a loop existed, there is nothing to release.
    ~Session() {
        if (loop_ == nullptr) return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_ != nullptr) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
        }
        pa_threaded_mainloop_unlock(loop_);
        // Joins libpulse's thread: no callback runs after this.
        pa_threaded_mainloop_stop(loop_);
        // The context is unreffed only after the loop's thread has been joined, so no callback can
        // still be using it.
        if (context_ != nullptr) pa_context_unref(context_);
        pa_threaded_mainloop_free(loop_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects and starts recording; the running state's detail, or nullopt
    // with `why` (also when the source is stopped meanwhile).
    std::optional<std::string> Open(std::string& why) {
        loop_ = pa_threaded_mainloop_new();
        if (loop_ == nullptr) {
            why = "the PulseAudio client library could not make its main loop";
            return std::nullopt;
        }
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ivra Wireless Manager music light");
        if (context_ == nullptr) {
            why = "the PulseAudio client library could not make a context";
            return std::nullopt;
        }
        pa_context_set_state_callback(
            context_, [](pa_context*, void* self) { static_cast<Session*>(self)->Wake(); }, this);
        // PA_CONTEXT_NOAUTOSPAWN keeps libpulse from starting a server when none runs. This call
        // only begins connecting; completion is awaited below.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            why = ContextError();
            return std::nullopt;
        }
        // The thread starts after the connect is issued; from then on, context state changes
        // arrive as Wake calls.
        if (pa_threaded_mainloop_start(loop_) < 0) {
            why = "the PulseAudio client library could not start its thread";
            return std::nullopt;
        }
        // Settled means either ready or failed; ContextReady tells the two apart and takes the
        // error text for a failed context.
        if (!AwaitLocked([this] { return ContextSettled(); }, why)) return std::nullopt;
        if (!ContextReady(why)) return std::nullopt;
        // Set once a context is ready, so a later failure is reported with its plain reason rather
        // than as no server reachable.
        reached_ = true;

        if (!Request(
                [this] {
                    return pa_context_get_server_info(
                        context_,
                        [](pa_context*, const pa_server_info* info, void* self) {
                            auto* session = static_cast<Session*>(self);
                            if (info != nullptr) {
                                session->server_ = Text(info->server_name) + " " + Text(info->server_version);
                                session->defaultSink_ = Text(info->default_sink_name);
                            }
                            session->Answered();
                        },
                        this);
                },
                why)) {
            return std::nullopt;
        }

        // The default output's monitor is looked up here rather than named
        // "@DEFAULT_MONITOR@": a server that does not know its default output
        // yet may answer that name with a microphone.
        if (defaultSink_.empty()) {
            why = "the sound server has no default output";
            return std::nullopt;
        }
        // This Request's result is not checked. A failure or timeout leaves monitor_ empty, and
        // its reason, left in why, is folded into the message below.
        Request(
            [this] {
                return pa_context_get_sink_info_by_name(
                    context_, defaultSink_.c_str(),
                    [](pa_context*, const pa_sink_info* info, int end, void* self) {
                        auto* session = static_cast<Session*>(self);
                        // libpulse calls this once per matching sink with end 0, then once more
                        // with end nonzero; only that last call marks the request answered.
                        if (end == 0 && info != nullptr) {
                            session->monitor_ = Text(info->monitor_source_name);
                            session->monitorDescription_ = "Monitor of " + Text(info->description);
                        }
                        if (end != 0) session->Answered();
                    },
                    this);
            },
            why);
        if (monitor_.empty()) {
            // For example, after a timeout this reads "the default output NAME has no monitor (no
            // answer within 10 s)".
            why = "the default output " + defaultSink_ + " has no monitor (" + why + ")";
            return std::nullopt;
        }
        if (!StartStream(why)) return std::nullopt;
        // The subscription's callbacks compare against defaultSink_, which stays fixed for this
        // Session.
        WatchDefaultOutput();
        const std::string source = monitorDescription_.empty() ? monitor_ : monitorDescription_;
        // The running detail is the server name and version, a colon, then the monitor's
        // description.
        return server_ + ": " + source;
    }

    // Whether a server answered (even when recording could not start).
    bool Reached() const { return reached_; }

    // Whether the user chose another default output since recording began.
    bool DefaultChanged() {
        // Read under the lock because the subscription callback writes it on libpulse's thread.
        pa_threaded_mainloop_lock(loop_);
        const bool changed = defaultChanged_;
        pa_threaded_mainloop_unlock(loop_);
        return changed;
    }

    // Whether the connection and the stream still stand and the default
    // output is still the one recorded; `why` when not.
    bool Healthy(std::string& why) {
        pa_threaded_mainloop_lock(loop_);
        // A changed default is checked first, so that Pass can tell this case apart through
        // DefaultChanged and reconnect at once.
        if (defaultChanged_) {
            why = "the default output changed";
            pa_threaded_mainloop_unlock(loop_);
            return false;
        }
        const pa_context_state_t context = pa_context_get_state(context_);
        const pa_stream_state_t stream = pa_stream_get_state(stream_);
        bool healthy = context == PA_CONTEXT_READY && stream == PA_STREAM_READY;
        if (!healthy) {
            // The context is judged before the stream, so a server that went away is reported as
            // such even though its stream ended too.
            why = context != PA_CONTEXT_READY ? "the sound server went away (" + ContextError() + ")"
                                              : "the monitor stream ended (" + ContextError() + ")";
        }
        pa_threaded_mainloop_unlock(loop_);
        return healthy;
    }

private:
    // Wake only nudges the worker, which rechecks everything under the lock, so an extra wake
    // costs just one recheck.
    void Wake() { owner_.worker_.Wake(); }
    void Answered() {
        answered_ = true;
        Wake();
    }

    std::string ContextError() const { return pa_strerror(pa_context_errno(context_)); }

    bool ContextSettled() const {
        const pa_context_state_t state = pa_context_get_state(context_);
        // PA_CONTEXT_IS_GOOD is false for failed and terminated states, so settled covers success
        // and every way of ending.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    }

    bool ContextReady(std::string& why) {
        pa_threaded_mainloop_lock(loop_);
        const bool ready = pa_context_get_state(context_) == PA_CONTEXT_READY;
        if (!ready) why = ContextError();
        pa_threaded_mainloop_unlock(loop_);
        return ready;
    }

    // Waits (on the source's thread, abortable) until `done` holds with the
    // main loop locked, the connection fails or the answer time passes.
    template <typename Done>
    bool AwaitLocked(Done done, std::string& why) {
        // The deadline is fixed once, so wakes that do not satisfy done never extend the 10 s
        // limit.
        const uint64_t deadline = owner_.clock_.NowMs() + kAnswerTimeoutMs;
        for (;;) {
            pa_threaded_mainloop_lock(loop_);
            const bool finished = done();
            // A condition that holds counts as finished even if the context failed at the same
            // moment.
            const bool failed = !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
            if (failed && !finished) why = ContextError();
            pa_threaded_mainloop_unlock(loop_);
            if (finished) return true;
            if (failed) return false;
            // kWoken falls back into the loop to evaluate done again.
            switch (owner_.worker_.WaitUntil(owner_.clock_, deadline)) {
                case WorkerWaitOutcome::kWoken: break;
                case WorkerWaitOutcome::kStopped: why = "stopped"; return false;
                case WorkerWaitOutcome::kDeadlineReached:
                    // kAnswerTimeoutMs / 1000 gives 10000 / 1000 = "10 s".
                    why = "no answer within " + std::to_string(kAnswerTimeoutMs / 1000) + " s";
                    return false;
            }
        }
    }

    // Sends a request (made by `ask` with the main loop locked) and waits for
    // the flag its callback sets.
    template <typename Ask>
    bool Request(Ask ask, std::string& why) {
        pa_threaded_mainloop_lock(loop_);
        // Reset under the lock before sending, so a true left over from the previous request
        // cannot end this wait early.
        answered_ = false;
        pa_operation* operation = ask();
        if (operation == nullptr) why = ContextError();
        pa_threaded_mainloop_unlock(loop_);
        if (operation == nullptr) return false;
        const bool answered = AwaitLocked([this] { return answered_; }, why);
        pa_threaded_mainloop_lock(loop_);
        // A request still pending when we give up gets no callback later.
        if (!answered) pa_operation_cancel(operation);
        // The operation reference from ask is released whether or not an answer came.
        pa_operation_unref(operation);
        pa_threaded_mainloop_unlock(loop_);
        return answered;
    }

    // Asks the server to tell when its settings change, and checks the
    // default output each time: recording follows the output the user
    // listens to.
    void WatchDefaultOutput() {
        pa_threaded_mainloop_lock(loop_);
        pa_context_set_subscribe_callback(
            context_,
            [](pa_context* context, pa_subscription_event_type_t type, uint32_t, void* self) {
                // Only server-facility events lead to a fresh server-info query; the subscription
                // below asks for nothing else.
                if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
                pa_operation* operation = pa_context_get_server_info(
                    context,
                    [](pa_context*, const pa_server_info* info, void* data) {
                        auto* session = static_cast<Session*>(data);
                        // Compared with the sink recorded at Open; no info or the same name means
                        // nothing changed.
                        if (info == nullptr || Text(info->default_sink_name) == session->defaultSink_) return;
                        session->defaultChanged_ = true;
                        session->Wake();
                    },
                    self);
                // The query is not awaited; dropping this reference does not stop its callback
                // from coming.
                if (operation != nullptr) pa_operation_unref(operation);
            },
            this);
        // The subscription has no completion callback, so its operation is released at once.
        if (pa_operation* operation = pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr)) {
            pa_operation_unref(operation);
        }
        pa_threaded_mainloop_unlock(loop_);
    }

    bool StartStream(std::string& why) {
        // One channel of little-endian 32-bit floats at 48000 Hz.
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kSampleRate, 1};
        pa_buffer_attr attributes{};
        // -1 leaves the buffer's maximum length to the server.
        attributes.maxlength = static_cast<uint32_t>(-1);
        // 512 samples × 4 bytes = 2048 bytes. With PA_STREAM_ADJUST_LATENCY, the server is asked
        // to deliver about that much per read, roughly 10.7 ms at 48 kHz.
        attributes.fragsize = kFragmentSamples * sizeof(float);
        pa_threaded_mainloop_lock(loop_);
        stream_ = pa_stream_new(context_, "music light", &format, nullptr);
        if (stream_ == nullptr) {
            why = ContextError();
            pa_threaded_mainloop_unlock(loop_);
            return false;
        }
        pa_stream_set_state_callback(
            stream_, [](pa_stream*, void* self) { static_cast<Session*>(self)->Wake(); }, this);
        pa_stream_set_read_callback(
            stream_, [](pa_stream*, size_t, void* self) { static_cast<Session*>(self)->Read(); }, this);
        const int connected = pa_stream_connect_record(stream_, monitor_.c_str(), &attributes,
                                                       static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY));
        if (connected < 0) why = ContextError();
        pa_threaded_mainloop_unlock(loop_);
        if (connected < 0) return false;
        const bool settled = AwaitLocked(
            [this] {
                const pa_stream_state_t state = pa_stream_get_state(stream_);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            },
            why);
        if (!settled) return false;
        pa_threaded_mainloop_lock(loop_);
        // As with the context, settled may mean failed; a stream that is not ready is reported as
        // a missing monitor.
        const bool ready = pa_stream_get_state(stream_) == PA_STREAM_READY;
        if (!ready) why = "no monitor of the default output (" + ContextError() + ")";
        pa_threaded_mainloop_unlock(loop_);
        return ready;
    }

    // libpulse's thread: everything recorded so far, through the builder.
    void Read() {
        for (;;) {
            const void* data = nullptr;
            size_t bytes = 0;
            // A peek error or an empty buffer ends the loop; every peek that returns data or a
            // hole is followed by a drop, which advances the read.
            if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) return;
            if (data != nullptr) {
                // Whole floats only: 2048 bytes give 512 samples.
                std::span<const float> samples(static_cast<const float*>(data), bytes / sizeof(float));
                builder_.Push(samples, [this](const light::SoundFrame& frame) {
                    // Checked for every frame, so frames stop once Stop clears the flag, even
                    // before libpulse's thread is joined.
                    if (owner_.delivering_.load() && owner_.frames_) owner_.frames_(frame);
                });
            }
            // A hole (no data) is dropped like data.
            pa_stream_drop(stream_);
        }
    }

    PulseMonitorSoundSource& owner_;
    SoundFrameBuilder builder_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // Written by callbacks and read by the source's thread, both with the
    // main loop locked (the strings once their request is answered).
    bool answered_ = false;
    bool reached_ = false;
    bool defaultChanged_ = false;
    std::string server_;
    std::string defaultSink_;
    std::string monitor_;
    std::string monitorDescription_;
};

PulseMonitorSoundSource::PulseMonitorSoundSource(IClock& clock)
    : clock_(clock), worker_("PulseMonitorSoundSource stop", kMainThreadStopBoundMs, 0) {}

PulseMonitorSoundSource::~PulseMonitorSoundSource() {
    Stop();
}

// Any earlier worker is stopped before the sinks are replaced and the retry pause is reset to 2 s.
void PulseMonitorSoundSource::Start(FrameSink frames, StateSink states) {
    worker_.Stop();
    frames_ = std::move(frames);
    state_.SetSink(std::move(states));
    retryMs_ = kFirstRetryMs;
    delivering_ = true;
    Report({Phase::kStarting, "connecting to the sound server"});
    // Pass returns false only once stopping was requested.
    worker_.Start([this] { return Pass(); });
}

void PulseMonitorSoundSource::Stop() {
    // Cleared first so that Read stops handing out frames while the worker is being stopped.
    delivering_ = false;
    // kStopped is reported only when a worker was running, so a second Stop, such as the
    // destructor's, reports nothing.
    if (worker_.Stop() != WorkerStopOutcome::kNotRunning) Report({Phase::kStopped, "stopped"});
}

FeedSourceState PulseMonitorSoundSource::State() const {
    return state_.State();
}

bool PulseMonitorSoundSource::Pass() {
    std::string why;
    {
        // Scoped to this block so its destructor disconnects and joins libpulse's thread before
        // the retry pause.
        Session session(*this);
        const std::optional<std::string> running = session.Open(why);
        // Open may have ended because of the stop; returning here keeps that from being reported
        // as unavailable.
        if (worker_.StopRequested()) return false;
        if (running) {
            retryMs_ = kFirstRetryMs;
            Report({Phase::kRunning, *running});
            // Sleeps until a callback says something changed.
            while (session.Healthy(why)) {
                if (worker_.WaitUntil(clock_, std::nullopt) == WorkerWaitOutcome::kStopped) return false;
            }
            // Another output chosen: record its monitor now.
            if (session.DefaultChanged()) return true;
        } else if (!session.Reached()) {
            // Open failed before any server answered, so its reason is wrapped as unreachable.
            why = "no sound server reachable (" + why + ")";
        }
    }
    // The current pause is used, and the next one is doubled up to the cap: 2, 4, 8, 16, then 30
    // s. A successful Open resets it.
    const uint32_t pause = retryMs_;
    retryMs_ = std::min(retryMs_ * 2, kLongestRetryMs);
    Report({Phase::kUnavailable, why + "; trying again in " + std::to_string(pause / 1000) + " s"});
    WorkerWaitOutcome waited = WorkerWaitOutcome::kWoken;
    const uint64_t deadline = clock_.NowMs() + pause;
    while (waited == WorkerWaitOutcome::kWoken) waited = worker_.WaitUntil(clock_, deadline);
    // True after a full pause, so another Pass follows.
    return waited != WorkerWaitOutcome::kStopped;
}

}  // namespace ivra::companion
