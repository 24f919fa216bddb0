// The screen colour under Wayland, through the desktop portal's screen
// cast: a session is created, one monitor is selected with the cursor
// hidden, and Start asks the user (the desktop's consent dialog); once
// allowed, the portal opens a PipeWire remote whose video stream the
// sampler reads, while the desktop shows its screen-sharing indicator.
//
// Each portal request answers through a Response signal on its request
// object, subscribed before the call so no answer is missed. A refusal, or
// a session the desktop closes, leaves the source unavailable and it does
// NOT ask again on its own (that would pop the dialog up again and again):
// only the next Start asks. Stop closes the session, which ends the cast
// and the indicator.
//
// Start and Stop are called on the thread the object lives on (the UI
// thread); colours come from the video stream's thread.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <mutex>

#include "base/Clock.h"
#include "models/lighting/CompanionSources.h"
#include "models/lighting/FeedStateReporter.h"

namespace ivra::companion {

class PipeWireVideoSampler;

class PortalScreenSource final : public QObject, public light::IScreenColourSource, protected QDBusContext {
    Q_OBJECT

public:
    explicit PortalScreenSource(IClock& clock, QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);
    ~PortalScreenSource() override;

    // A second Start while a cast runs or is being asked for is ignored.
    void Start(ColourSink colours, StateSink states) override;
    void Stop() override;
    light::FeedSourceState State() const override;

private slots:
    void OnResponse(uint response, const QVariantMap& results);
    void OnSessionClosed(const QVariantMap& details);

private:
    enum class Step { kIdle, kCreatingSession, kSelectingSources, kStarting, kOpeningRemote, kStreaming };

    // Calls a ScreenCast method that answers through a request object.
    void Request(Step step, const QString& method, QVariantList arguments, QVariantMap options);
    void ListenForResponse(const QString& requestPath);
    void StopListening();
    void OpenRemote(uint32_t nodeId);
    void Fail(const QString& detail);
    void EndSession();
    void SetState(light::FeedSourceState::Phase phase, const std::string& detail);

    IClock& clock_;
    QDBusConnection bus_;
    ColourSink colours_;
    std::unique_ptr<PipeWireVideoSampler> sampler_;

    Step step_ = Step::kIdle;
    uint64_t generation_ = 0;  // a new one for every Start and Stop: late answers are ignored
    uint64_t tokens_ = 0;
    QString requestPath_;  // the request whose Response is awaited
    QString sessionPath_;

    light::FeedStateReporter state_;
};

}  // namespace ivra::companion
