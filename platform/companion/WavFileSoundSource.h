// Sound frames from a WAV file: the file is read, mixed to one channel and
// played once through the frame builder, at the pace it would sound (on the
// given clock), or as fast as the frames can be made (for tests and tools).
// At the end the state is kStopped with "end of FILE". A file that cannot
// be read gives kUnavailable with the reason; it is not tried again.
#pragma once

#include <filesystem>
#include <mutex>

#include "base/Clock.h"
#include "base/WorkerThread.h"
#include "models/lighting/CompanionSources.h"
#include "models/lighting/FeedStateReporter.h"

namespace ivra::companion {

class WavFileSoundSource final : public light::ISoundFrameSource {
public:
    enum class Pace { kRealTime, kAsFastAsPossible };

    explicit WavFileSoundSource(std::filesystem::path file, IClock& clock = DefaultSystemClock(),
                                Pace pace = Pace::kRealTime);
    ~WavFileSoundSource() override;
    WavFileSoundSource(const WavFileSoundSource&) = delete;
    WavFileSoundSource& operator=(const WavFileSoundSource&) = delete;

    void Start(FrameSink frames, StateSink states) override;
    void Stop() override;
    light::FeedSourceState State() const override;

private:
    // The whole playback; false when done.
    bool Play();
    void Report(const light::FeedSourceState& state) { state_.Report(state); }

    const std::filesystem::path file_;
    IClock& clock_;
    const Pace pace_;
    FrameSink frames_;
    light::FeedStateReporter state_;
    WorkerThread worker_;
};

}  // namespace ivra::companion
