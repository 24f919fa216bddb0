// The data the music and screen-colour effects show, from wherever it
// comes: the program's own capture (the sound the computer plays, the
// screen) and companion programs over D-Bus. Sound frames are reduced to
// band levels and every third set handed on; screen colours are handed on
// as they come. Both go to the first keyboard, while it is there; without
// it they are dropped.
//
// The program's own sources run only while they are needed: the sound
// while the first keyboard shows the music effect, the screen while it
// shows the screen-colour effect. Refresh starts and stops them; the
// keyboard's lighting tells when the effect it shows changes, and the
// front end calls Refresh when a keyboard comes or goes.
//
// Threads: Refresh and the source setters run on the owner thread; the
// feeds may come from any thread (the sources' own, the bus).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "models/lighting/CompanionData.h"
#include "models/lighting/CompanionSources.h"
#include "models/lighting/KeyboardMusicEffect.h"
#include "models/lighting/SoundFrameReducer.h"

namespace ivra {

class DeviceService;
class ILightingPart;

class CompanionFeeds {
public:
    static constexpr uint8_t kMusicEffect = 29;
    static constexpr uint8_t kScreenColourEffect = 30;

    explicit CompanionFeeds(DeviceService& devices);
    // Stops the sources.
    ~CompanionFeeds();
    CompanionFeeds(const CompanionFeeds&) = delete;
    CompanionFeeds& operator=(const CompanionFeeds&) = delete;

    // The program's own sources (null: none). A source replaced is stopped.
    void SetSoundSource(std::unique_ptr<light::ISoundFrameSource> source);
    void SetScreenSource(std::unique_ptr<light::IScreenColourSource> source);
    // Told, on a source's thread, when a source's state changed.
    void SetOnStateChange(std::function<void()> onChange) { onStateChange_ = std::move(onChange); }

    // Starts the source the first keyboard's effect needs and stops the
    // other (owner thread). Also takes the keyboard's notices of a changed
    // effect from now on.
    void Refresh();

    // Data from any source.
    void FeedSoundFrame(const light::SoundFrame& frame);
    void FeedScreenColour(const light::ScreenColour& colour);

    light::FeedSourceState SoundState() const;
    light::FeedSourceState ScreenState() const;
    bool SoundRunning() const { return soundStarted_; }
    bool ScreenRunning() const { return screenStarted_; }

    struct Counters {
        uint64_t soundFrames = 0;    // frames reduced
        uint64_t bandSets = 0;       // band-level sets handed to the keyboard
        uint64_t screenColours = 0;  // colours handed to the keyboard
        uint64_t dropped = 0;        // data with no keyboard to take it
    };
    Counters Count() const;
    // The band levels last handed on (all zero before the first), and the
    // screen colour (none before the first).
    light::AudioBandLevels LastBandLevels() const;
    std::optional<light::ScreenColour> LastScreenColour() const;

private:
    void SourceStateChanged();

    DeviceService& devices_;
    std::unique_ptr<light::ISoundFrameSource> sound_;
    std::unique_ptr<light::IScreenColourSource> screen_;
    bool soundStarted_ = false;
    bool screenStarted_ = false;
    bool observing_ = false;
    std::function<void()> onStateChange_;

    mutable std::mutex mutex_;  // the reducer, the counters and the last levels
    light::SoundFrameReducer reducer_;
    light::AudioBandLevels lastLevels_{};
    std::optional<light::ScreenColour> lastColour_;
    Counters counters_;
};

}  // namespace ivra
