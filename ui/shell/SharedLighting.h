// The lighting that spans the window's devices: same mode with its light
// synchronisation thread, and the music and screen-colour data (the
// program's own capture and what companion programs send) that goes to the
// first keyboard. The window tells it what happens to the devices and asks
// it for the texts its lighting panels show.
//
// Owner (UI) thread; the sources' state changes arrive from their threads
// and are passed on queued.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "models/lighting/CompanionSources.h"
#include "services/CompanionFeeds.h"
#include "services/SynchronisedLighting.h"

namespace ivra {
class DeviceService;
class KestrelUSBDevice;
}  // namespace ivra

namespace ivra::shell {

class SharedLighting final : public QObject {
    Q_OBJECT
public:
    // `devices` has built its pages and outlives this.
    explicit SharedLighting(DeviceService& devices, QObject* parent = nullptr);
    // Stops the synchronisation thread and the sources.
    ~SharedLighting() override;

    // The program's own music and screen sources (null: none).
    void SetSources(std::unique_ptr<light::ISoundFrameSource> sound,
                    std::unique_ptr<light::IScreenColourSource> screen);
    CompanionFeeds& Feeds() { return feeds_; }
    SynchronisedLighting& Synchronised() { return sync_; }

    // Same mode from `source`, or off when it is on. The devices whose light
    // record changed or that left are in the result, for their pages.
    struct SameModeChange {
        std::vector<KestrelUSBDevice*> changed;
        SameModeOutcome outcome;  // when it was turned on
        bool turnedOn = false;
    };
    SameModeChange ToggleSameMode(KestrelUSBDevice& source);
    bool SameModeOn() const { return sync_.On(); }
    // More than one device shown, or not.
    void SetSameModeAllowed(bool allowed);

    // A device finished connecting, or one went away.
    // The device that joined same mode, if it did.
    KestrelUSBDevice* DeviceSynchronised(KestrelUSBDevice& device);
    void DeviceLeft();

    // What the music (29) or screen-colour (30) effect takes its data from
    // now, for the lighting panel; empty for other effects.
    QString FeedStatus(int effect) const;

signals:
    // A source's state changed: the panels show it again.
    void FeedStateChanged();

private:
    DeviceService& devices_;
    SynchronisedLighting sync_;
    CompanionFeeds feeds_;
};

}  // namespace ivra::shell
