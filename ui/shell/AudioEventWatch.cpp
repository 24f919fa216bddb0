/*
 * Keeps one read notifier for each descriptor the backend lists. When one fires, the backend
 * dispatches it and the set is synced again, because dispatching may open or close a card. Change
 * reports are queued to the event loop before Resync and Changed run.
 */
#include "shell/AudioEventWatch.h"

#include <QSocketNotifier>
#include <algorithm>

namespace ivra::shell {

AudioEventWatch::AudioEventWatch(IAudioPropertyBackend& backend, QObject* parent) : QObject(parent), backend_(backend) {
    // The backend reports from inside Dispatch or a panel's read; the
    // panels are shown again once that is over.
    backend_.SetOnChange([this] {
        // Queued with this object as the context, so the call runs after the current dispatch
        // returns and is dropped if the object is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Resync();
                emit Changed();
            },
            Qt::QueuedConnection);
    });
    Resync();
}

AudioEventWatch::~AudioEventWatch() {
    // Clears the callback so the backend can no longer call into a destroyed watch.
    backend_.SetOnChange({});
}

void AudioEventWatch::Resync() {
    const std::vector<int> wanted = backend_.WatchDescriptors();
    for (auto it = notifiers_.begin(); it != notifiers_.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            // Disabled at once because the delete is deferred, so the notifier cannot fire in
            // between.
            it->second->setEnabled(false);
            it->second->deleteLater();
            it = notifiers_.erase(it);
        } else {
            ++it;
        }
    }
    for (int fd : wanted) {
        // Negative descriptors and those already watched are skipped, so repeated calls add no
        // duplicates.
        if (fd < 0 || notifiers_.count(fd) != 0) continue;
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { OnReady(fd); });
        notifiers_[fd] = notifier;
    }
}

void AudioEventWatch::OnReady(int fd) {
    backend_.Dispatch(fd);
    Resync();
}

}  // namespace ivra::shell
