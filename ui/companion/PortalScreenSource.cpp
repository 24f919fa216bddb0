/*
 * Runs the desktop portal's screen cast over D-Bus and passes the shared monitor's colours to a
 * sink. Start sends CreateSession, and each portal request answers later through a Response signal
 * on its own request object. OnResponse moves step_ from creating the session to selecting sources
 * to starting. OpenRemote then asks for a PipeWire descriptor and gives it, with the stream's
 * node, to a PipeWireVideoSampler. Start, Stop and Fail each bump generation_, so replies and
 * sampler errors left over from an earlier attempt are dropped. Any failure ends the session and
 * leaves the state unavailable until the next Start.
 */
#include "companion/PortalScreenSource.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

#include <optional>
#include <utility>

#include "companion/PipeWireVideoSampler.h"
#include "models/lighting/CompanionData.h"

namespace ivra::companion {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint kMonitorSources = 1;
constexpr uint kCursorHidden = 1;
// OnResponse treats every other Response code as a refusal.
constexpr uint kResponseSuccess = 0;

const char* const kRefused = "screen sharing was refused";

// The first stream's PipeWire node in Start's answer (a(ua{sv})).
std::optional<uint32_t> FirstStreamNode(const QVariantMap& results) {
    // Without a streams entry the variant cannot convert, and no node is found.
    const QVariant streams = results.value(QStringLiteral("streams"));
    if (!streams.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = streams.value<QDBusArgument>();
    std::optional<uint32_t> node;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint id = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> id >> properties;
        argument.endStructure();
        // The whole array is still read, so beginArray and endArray stay paired. Only the first id
        // is kept and later streams are ignored.
        if (!node) node = id;
    }
    argument.endArray();
    // An empty array gives nullopt, which OnResponse reports as no screen shared.
    return node;
}

}  // namespace

PortalScreenSource::PortalScreenSource(IClock& clock, QDBusConnection bus, QObject* parent)
    : QObject(parent), clock_(clock), bus_(std::move(bus)) {}

PortalScreenSource::~PortalScreenSource() {
    Stop();
}

void PortalScreenSource::Start(ColourSink colours, StateSink states) {
    // A call made while any step is under way is ignored. Fail and Stop both return step_ to
    // kIdle, so Start works again after them.
    if (step_ != Step::kIdle) return;
    colours_ = std::move(colours);
    state_.SetSink(std::move(states));
    ++generation_;
    if (!bus_.isConnected()) {
        Fail(QStringLiteral("there is no session D-Bus to reach the desktop portal"));
        return;
    }
    SetState(light::FeedSourceState::Phase::kStarting, "asking the desktop to share the screen");
    QVariantMap options;
    // The session token draws on the same counter as the request tokens, so no two tokens from
    // this object repeat.
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("ivra_session_%1").arg(++tokens_));
    Request(Step::kCreatingSession, QStringLiteral("CreateSession"), {}, options);
}

void PortalScreenSource::Stop() {
    // The early return happens only when the source is idle and already stopped. After a Fail,
    // which is idle but unavailable, Stop still reports stopped and drops the sinks.
    if (step_ == Step::kIdle && State().phase == light::FeedSourceState::Phase::kStopped) return;
    ++generation_;
    EndSession();
    SetState(light::FeedSourceState::Phase::kStopped, {});
    // The sinks are cleared only after the kStopped report, so that report still reaches the state
    // sink.
    colours_ = {};
    state_.SetSink({});
}

light::FeedSourceState PortalScreenSource::State() const {
    return state_.State();
}

void PortalScreenSource::SetState(light::FeedSourceState::Phase phase, const std::string& detail) {
    state_.Report({phase, detail});
}

void PortalScreenSource::Request(Step step, const QString& method, QVariantList arguments, QVariantMap options) {
    step_ = step;
    // The request object's path is known before the call, so its Response
    // is listened for before it can be sent.
    const QString token = QStringLiteral("ivra_%1").arg(++tokens_);
    options.insert(QStringLiteral("handle_token"), token);
    // The request path is built from the unique bus name, without its leading colon and with dots
    // turned into underscores. For example, ":1.42" becomes "1_42", which gives
    // ".../request/1_42/ivra_3".
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    ListenForResponse(kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, method);
    // The options always go last, after the method's own arguments.
    arguments.append(options);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The captured generation drops a reply that arrives after a Stop, a Fail or a new Start.
    const uint64_t generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation, method](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (generation != generation_) return;
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // A call error is final. On success, the portal's answer is the request path it actually
        // used.
        if (reply.isError()) {
            Fail(QStringLiteral("the desktop portal's screen cast is not available (%1: %2)")
                     .arg(method, reply.error().message()));
            return;
        }
        // An older portal may choose another path: follow the one it gave.
        if (reply.value().path() != requestPath_) ListenForResponse(reply.value().path());
    });
}

void PortalScreenSource::ListenForResponse(const QString& requestPath) {
    // Only one request path is subscribed at a time.
    StopListening();
    requestPath_ = requestPath;
    bus_.connect(kPortalService, requestPath_, kRequest, QStringLiteral("Response"), this,
                 SLOT(OnResponse(uint, QVariantMap)));
}

void PortalScreenSource::StopListening() {
    if (requestPath_.isEmpty()) return;
    bus_.disconnect(kPortalService, requestPath_, kRequest, QStringLiteral("Response"), this,
                    SLOT(OnResponse(uint, QVariantMap)));
    requestPath_.clear();
}

void PortalScreenSource::OnResponse(uint response, const QVariantMap& results) {
    // A Response from any request object other than the current one is ignored.
    if (message().path() != requestPath_) return;
    // Each request answers once, and the next Request subscribes afresh.
    StopListening();
    if (response != kResponseSuccess) {
        Fail(QString::fromLatin1(kRefused));
        return;
    }
    switch (step_) {
        case Step::kCreatingSession: {
            sessionPath_ = results.value(QStringLiteral("session_handle")).toString();
            if (sessionPath_.isEmpty()) {
                Fail(QStringLiteral("the desktop portal gave no screen cast session"));
                return;
            }
            // The subscription to Closed is how the desktop ending the share reaches
            // OnSessionClosed.
            bus_.connect(kPortalService, sessionPath_, kSession, QStringLiteral("Closed"), this,
                         SLOT(OnSessionClosed(QVariantMap)));
            QVariantMap options;
            options.insert(QStringLiteral("types"), QVariant::fromValue(kMonitorSources));
            options.insert(QStringLiteral("multiple"), false);
            options.insert(QStringLiteral("cursor_mode"), QVariant::fromValue(kCursorHidden));
            Request(Step::kSelectingSources, QStringLiteral("SelectSources"),
                    {QVariant::fromValue(QDBusObjectPath(sessionPath_))}, options);
            return;
        }
        case Step::kSelectingSources:
            // Start takes the session and an empty parent window identifier, with no options.
            Request(Step::kStarting, QStringLiteral("Start"),
                    {QVariant::fromValue(QDBusObjectPath(sessionPath_)), QString()}, {});
            return;
        case Step::kStarting: {
            const std::optional<uint32_t> node = FirstStreamNode(results);
            if (!node) {
                Fail(QStringLiteral("the desktop portal shared no screen"));
                return;
            }
            OpenRemote(*node);
            return;
        }
        // A Response during kIdle, kOpeningRemote or kStreaming needs no action.
        default: return;
    }
}

void PortalScreenSource::OpenRemote(uint32_t nodeId) {
    step_ = Step::kOpeningRemote;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(sessionPath_)), QVariantMap()});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const uint64_t generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation, nodeId](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (generation != generation_) return;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        // dup gives the sampler a descriptor of its own, separate from the reply. An error, an
        // invalid descriptor or a failed dup all give -1.
        const int fd = reply.isError() || !reply.value().isValid() ? -1 : ::dup(reply.value().fileDescriptor());
        if (fd < 0) {
            Fail(QStringLiteral("the desktop portal opened no PipeWire connection%1")
                     .arg(reply.isError() ? QStringLiteral(" (") + reply.error().message() + QLatin1Char(')')
                                          : QString()));
            return;
        }
        sampler_ = std::make_unique<PipeWireVideoSampler>(clock_);
        // The colour callback holds its own copy of the sink rather than reading colours_ through
        // this.
        ColourSink colours = colours_;
        std::string error;
        const bool started = sampler_->Start(
            fd, nodeId,
            [colours](const light::RgbCell& colour) {
                if (colours) colours(light::ScreenColourOf(colour.red, colour.green, colour.blue));
            },
            [this, generation](const std::string& why) {
                // From the stream's thread: handled on ours.
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, why] {
                        // The generation check drops errors from a sampler that has since been
                        // stopped or replaced.
                        if (generation == generation_) Fail(QString::fromStdString(why));
                    },
                    Qt::QueuedConnection);
            },
            error);
        if (!started) {
            // Fail resets sampler_ through EndSession, so a sampler that did not start is
            // discarded.
            Fail(QString::fromStdString(error));
            return;
        }
        // kRunning is reported only once the sampler has started.
        step_ = Step::kStreaming;
        SetState(light::FeedSourceState::Phase::kRunning,
                 "screen cast through the desktop portal (PipeWire node " + std::to_string(nodeId) + ")");
    });
}

void PortalScreenSource::OnSessionClosed(const QVariantMap&) {
    // Closed from a session that is not the current one is ignored.
    if (message().path() != sessionPath_) return;
    sessionPath_.clear();  // closed already: nothing to close
    Fail(QStringLiteral("screen sharing was ended by the desktop"));
}

void PortalScreenSource::Fail(const QString& detail) {
    // Bumping the generation first makes pending replies and sampler errors of this attempt
    // no-ops.
    ++generation_;
    EndSession();
    // Unavailable until the next Start: asking again on our own would show
    // the consent dialog again.
    SetState(light::FeedSourceState::Phase::kUnavailable, detail.toStdString());
}

void PortalScreenSource::EndSession() {
    StopListening();
    // The stream is stopped before the session is closed.
    sampler_.reset();
    if (!sessionPath_.isEmpty()) {
        bus_.disconnect(kPortalService, sessionPath_, kSession, QStringLiteral("Closed"), this,
                        SLOT(OnSessionClosed(QVariantMap)));
        // Close is sent without waiting for its answer, and the path is then forgotten.
        bus_.asyncCall(QDBusMessage::createMethodCall(kPortalService, sessionPath_, kSession, QStringLiteral("Close")));
        sessionPath_.clear();
    }
    // The source is left idle, so a later Start is accepted.
    step_ = Step::kIdle;
}

}  // namespace ivra::companion
