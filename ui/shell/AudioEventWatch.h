// Watches the sound system's descriptors on the UI loop for the audio
// backend (a sound card's mixer events, cards coming and going) and hands
// each ready one back to it; when the backend reports that a value changed,
// Changed is emitted once the current event is done. No timer: nothing
// wakes while nothing happens.
#pragma once

#include <QObject>
#include <map>

#include "audio/AudioPropertyBackend.h"

class QSocketNotifier;

namespace ivra::shell {

class AudioEventWatch final : public QObject {
    Q_OBJECT
public:
    AudioEventWatch(IAudioPropertyBackend& backend, QObject* parent);
    ~AudioEventWatch() override;

    // Matches the watched descriptors to the backend's set (after a call
    // that may have opened or closed a card).
    void Resync();

signals:
    void Changed();

private:
    void OnReady(int fd);

    IAudioPropertyBackend& backend_;
    std::map<int, QSocketNotifier*> notifiers_;
};

}  // namespace ivra::shell
