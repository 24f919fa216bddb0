#include "companion/WavFileSoundSource.h"

#include <algorithm>
#include <span>
#include <vector>

#include "audio/WavFile.h"
#include "companion/SoundFrameBuilder.h"

namespace ivra::companion {

using light::FeedSourceState;
using Phase = light::FeedSourceState::Phase;

WavFileSoundSource::WavFileSoundSource(std::filesystem::path file, IClock& clock, Pace pace)
    : file_(std::move(file)), clock_(clock), pace_(pace),
      worker_("WavFileSoundSource stop", kMainThreadStopBoundMs, 0) {}

WavFileSoundSource::~WavFileSoundSource() {
    worker_.Stop();
}

void WavFileSoundSource::Start(FrameSink frames, StateSink states) {
    // A finished playback leaves its thread to be joined.
    worker_.Stop();
    frames_ = std::move(frames);
    state_.SetSink(std::move(states));
    Report({Phase::kStarting, "reading " + file_.string()});
    worker_.Start([this] { return Play(); });
}

void WavFileSoundSource::Stop() {
    worker_.Stop();
    // A file played to its end, or refused, keeps saying so.
    const Phase phase = State().phase;
    if (phase == Phase::kStarting || phase == Phase::kRunning) Report({Phase::kStopped, "stopped"});
}

FeedSourceState WavFileSoundSource::State() const {
    return state_.State();
}

bool WavFileSoundSource::Play() {
    const WavRead read = ReadWavFile(file_);
    if (!read.sound) {
        Report({Phase::kUnavailable, "cannot play " + read.error + " (not tried again)"});
        return false;
    }
    const WavSound& sound = *read.sound;
    // Playback starts now; read before the state says so, which a listener
    // may act on at once.
    const uint64_t startMs = clock_.NowMs();
    Report({Phase::kRunning, file_.string() + " (" + std::to_string(sound.sampleRate) + " Hz, " +
                                 std::to_string(sound.channels) + (sound.channels == 1 ? " channel)" : " channels)")});

    SoundFrameBuilder builder(sound.sampleRate);
    // Silence after the sound lets its last samples through the window.
    std::vector<float> samples = sound.mono;
    samples.resize(samples.size() + builder.WindowSize(), 0.0f);

    const size_t chunk = builder.Hop();
    for (size_t at = 0; at < samples.size(); at += chunk) {
        const size_t count = std::min(chunk, samples.size() - at);
        if (pace_ == Pace::kRealTime) {
            // A chunk is handed on once it would have been heard.
            const uint64_t dueMs = startMs + (static_cast<uint64_t>(at + count) * 1000) / sound.sampleRate;
            WorkerWaitOutcome waited = WorkerWaitOutcome::kWoken;
            while (waited == WorkerWaitOutcome::kWoken) waited = worker_.WaitUntil(clock_, dueMs);
            if (waited == WorkerWaitOutcome::kStopped) return false;
        } else if (worker_.StopRequested()) {
            return false;
        }
        builder.Push(std::span<const float>(samples).subspan(at, count), frames_);
    }
    Report({Phase::kStopped, "end of " + file_.string()});
    return false;
}

}  // namespace ivra::companion
