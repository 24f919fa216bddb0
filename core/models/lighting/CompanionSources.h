// Where the music and screen-colour effects get their data when the program
// captures it itself: the sound the computer plays, as sound frames, and the
// screen, as one colour. The platform implements them (the sound server's
// monitor of the default output, a WAV file, the X11 screen, the desktop
// portal's screen cast); tests use scripted ones.
//
// A source runs its own thread between Start and Stop. Start returns at
// once: connecting, capturing and failing are told through the state sink.
// A source that cannot reach what it captures says why and tries again
// later on its own, never in a busy loop (a growing pause of seconds), until
// it is stopped. Stop is bounded; no frame or state is delivered after it
// returns.
#pragma once

#include <functional>
#include <string>

#include "models/lighting/CompanionData.h"

namespace ivra::light {

struct FeedSourceState {
    enum class Phase {
        kStopped,      // not started, stopped, or finished (a file played to its end)
        kStarting,     // connecting
        kRunning,      // capturing: detail says from what
        kUnavailable,  // nothing to capture from: detail says why; tried again later
    };
    Phase phase = Phase::kStopped;
    std::string detail;

    bool operator==(const FeedSourceState&) const = default;
};

class ISoundFrameSource {
public:
    using FrameSink = std::function<void(const SoundFrame&)>;       // the source's thread
    using StateSink = std::function<void(const FeedSourceState&)>;  // the source's thread, or Start's caller

    virtual ~ISoundFrameSource() = default;
    virtual void Start(FrameSink frames, StateSink states) = 0;
    virtual void Stop() = 0;
    virtual FeedSourceState State() const = 0;
};

class IScreenColourSource {
public:
    using ColourSink = std::function<void(const ScreenColour&)>;
    using StateSink = std::function<void(const FeedSourceState&)>;

    virtual ~IScreenColourSource() = default;
    virtual void Start(ColourSink colours, StateSink states) = 0;
    virtual void Stop() = 0;
    virtual FeedSourceState State() const = 0;
};

}  // namespace ivra::light
