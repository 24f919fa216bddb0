/*
 * Connects the window to the lighting that spans several devices. It owns a SynchronisedLighting
 * and a CompanionFeeds built on the same DeviceService, starts the synchronisation thread on
 * construction and stops it on destruction. The feeds are refreshed whenever the sources change or
 * a device connects or leaves. Feed state changes are passed on to this object's thread as
 * FeedStateChanged, and same-mode toggling and the panel texts are answered from these two
 * members.
 */
#include "shell/SharedLighting.h"

#include "dui/LanguageResources.h"
#include "drivers/KestrelUSBDevice.h"

namespace ivra::shell {

namespace {

QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

}  // namespace

SharedLighting::SharedLighting(DeviceService& devices, QObject* parent)
    : QObject(parent), devices_(devices), sync_(devices), feeds_(devices) {
    // The callback may run on a source's thread; invokeMethod with a QObject receiver then queues
    // the emit onto this object's thread.
    feeds_.SetOnStateChange([this] { QMetaObject::invokeMethod(this, &SharedLighting::FeedStateChanged); });
    sync_.StartThread();
    feeds_.Refresh();
}

SharedLighting::~SharedLighting() {
    sync_.StopThread();
    // Cleared after the thread stops, so the feeds keep no callback into this object once it is
    // gone.
    feeds_.SetOnStateChange({});
}

void SharedLighting::SetSources(std::unique_ptr<light::ISoundFrameSource> sound,
                                std::unique_ptr<light::IScreenColourSource> screen) {
    feeds_.SetSoundSource(std::move(sound));
    feeds_.SetScreenSource(std::move(screen));
    feeds_.Refresh();
}

SharedLighting::SameModeChange SharedLighting::ToggleSameMode(KestrelUSBDevice& source) {
    SameModeChange change;
    if (sync_.On()) {
        // Turning off: the result lists the devices Stop reports, while turnedOn stays false and
        // the outcome stays empty.
        change.changed = sync_.Stop();
        return change;
    }
    change.turnedOn = true;
    change.outcome = sync_.Start(source);
    // The changed list is built from the members Start reports, so it matches outcome.members one
    // for one.
    for (const SameModeMember& member : change.outcome.members) change.changed.push_back(member.device);
    return change;
}

void SharedLighting::SetSameModeAllowed(bool allowed) {
    sync_.SetAllowed(allowed);
}

KestrelUSBDevice* SharedLighting::DeviceSynchronised(KestrelUSBDevice& device) {
    // Refresh comes first so the feeds see the new device; Join then decides whether the device
    // enters same mode, and null means it did not.
    feeds_.Refresh();
    const std::optional<SameModeMember> member = sync_.Join(device);
    return member ? member->device : nullptr;
}

void SharedLighting::DeviceLeft() {
    feeds_.Refresh();
}

QString SharedLighting::FeedStatus(int effect) const {
    const bool music = effect == CompanionFeeds::kMusicEffect;
    // Only effects 29 and 30 have a feed; any other effect gives an empty string.
    if (!music && effect != CompanionFeeds::kScreenColourEffect) return {};
    const light::FeedSourceState state = music ? feeds_.SoundState() : feeds_.ScreenState();
    const QString detail = QString::fromStdString(state.detail);
    using Phase = light::FeedSourceState::Phase;
    switch (state.phase) {
        case Phase::kRunning: return Text(music ? "feed_music_from_text" : "feed_screen_from_text").arg(detail);
        case Phase::kStarting: return Text("feed_connecting_text");
        case Phase::kUnavailable: return Text("feed_unavailable_text").arg(detail);
        case Phase::kStopped: break;
    }
    // Not capturing: the keyboard is away or shows the effect elsewhere, or
    // the program has no source of its own; companion programs may still send.
    return detail.isEmpty() ? QString() : detail;
}

}  // namespace ivra::shell
