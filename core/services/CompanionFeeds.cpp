/*
 * Starts and stops the program's own sound and screen sources to follow the effect shown on
 * DeviceService's companion lights, and forwards every frame and colour to those lights. Refresh
 * compares the wanted source with the soundStarted_ and screenStarted_ flags and changes only what
 * differs. The feeds take mutex_ for the reducer, the counters and the last values. Data that
 * arrives with no lights present is counted as dropped.
 */
#include "services/CompanionFeeds.h"

#include "drivers/KestrelUSBDevice.h"
#include "services/DeviceService.h"

namespace ivra {

CompanionFeeds::CompanionFeeds(DeviceService& devices) : devices_(devices) {}

CompanionFeeds::~CompanionFeeds() {
    if (sound_) sound_->Stop();
    if (screen_) screen_->Stop();
    if (!observing_) return;
    for (const DeviceDiscovery::Page& page : devices_.Pages()) {
        // Each lighting part's observer captures this, so it is replaced by an empty function
        // here. This runs only if Refresh installed the observers.
        if (page.device && page.device->Lighting() != nullptr) page.device->Lighting()->SetShownEffectObserver({});
    }
}

void CompanionFeeds::SetSoundSource(std::unique_ptr<light::ISoundFrameSource> source) {
    if (sound_) sound_->Stop();
    sound_ = std::move(source);
    // A new source is not started here; the next Refresh starts it if the shown effect needs it.
    soundStarted_ = false;
}

void CompanionFeeds::SetScreenSource(std::unique_ptr<light::IScreenColourSource> source) {
    if (screen_) screen_->Stop();
    screen_ = std::move(source);
    screenStarted_ = false;
}

void CompanionFeeds::Refresh() {
    // The observers are installed once, on the first Refresh, on the pages that exist then. Each
    // calls Refresh again when its shown effect changes.
    if (!observing_) {
        observing_ = true;
        for (const DeviceDiscovery::Page& page : devices_.Pages()) {
            if (page.device && page.device->Lighting() != nullptr) {
                page.device->Lighting()->SetShownEffectObserver([this] { Refresh(); });
            }
        }
    }
    ILightingPart* lights = devices_.CompanionLights();
    // Without lights the effect reads as 0, so neither source is wanted and any running source is
    // stopped.
    const uint8_t shown = lights != nullptr ? lights->ShownEffect() : 0;
    const bool wantSound = lights != nullptr && shown == kMusicEffect;
    const bool wantScreen = lights != nullptr && shown == kScreenColourEffect;
    if (sound_ && wantSound != soundStarted_) {
        soundStarted_ = wantSound;
        if (wantSound) {
            sound_->Start([this](const light::SoundFrame& frame) { FeedSoundFrame(frame); },
                          [this](const light::FeedSourceState&) { SourceStateChanged(); });
        } else {
            sound_->Stop();
            SourceStateChanged();
        }
    }
    if (screen_ && wantScreen != screenStarted_) {
        screenStarted_ = wantScreen;
        if (wantScreen) {
            screen_->Start([this](const light::ScreenColour& colour) { FeedScreenColour(colour); },
                           [this](const light::FeedSourceState&) { SourceStateChanged(); });
        } else {
            screen_->Stop();
            SourceStateChanged();
        }
    }
}

void CompanionFeeds::FeedSoundFrame(const light::SoundFrame& frame) {
    std::optional<light::AudioBandLevels> levels;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.soundFrames;
        // Every frame is folded into the averages; every third one is handed on.
        levels = reducer_.Take(frame);
        // Frames the reducer holds back end here, after they have been counted in soundFrames.
        if (!levels) return;
        lastLevels_ = *levels;
    }
    // The lights are looked up outside the lock, and the lock is then taken again for the
    // hand-over and the counters.
    ILightingPart* lights = devices_.CompanionLights();
    std::lock_guard<std::mutex> lock(mutex_);
    if (lights == nullptr) {
        ++counters_.dropped;
        return;
    }
    lights->FeedAudioSpectrum(*levels);
    ++counters_.bandSets;
}

void CompanionFeeds::FeedScreenColour(const light::ScreenColour& colour) {
    ILightingPart* lights = devices_.CompanionLights();
    std::lock_guard<std::mutex> lock(mutex_);
    // The last colour is kept even when it is dropped, so LastScreenColour reports what arrived,
    // not what was shown.
    lastColour_ = colour;
    if (lights == nullptr) {
        ++counters_.dropped;
        return;
    }
    lights->FeedScreenColours({colour.begin(), colour.end()});
    ++counters_.screenColours;
}

light::FeedSourceState CompanionFeeds::SoundState() const {
    return sound_ ? sound_->State() : light::FeedSourceState{};
}

light::FeedSourceState CompanionFeeds::ScreenState() const {
    return screen_ ? screen_->State() : light::FeedSourceState{};
}

CompanionFeeds::Counters CompanionFeeds::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

light::AudioBandLevels CompanionFeeds::LastBandLevels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastLevels_;
}

std::optional<light::ScreenColour> CompanionFeeds::LastScreenColour() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastColour_;
}

void CompanionFeeds::SourceStateChanged() {
    if (onStateChange_) onStateChange_();
}

}  // namespace ivra
