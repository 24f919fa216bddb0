/*
 * Drives PortalScreenSource against a fake desktop screen-cast portal registered on a private
 * D-Bus. The fake answers CreateSession, SelectSources and Start by returning a request path and
 * sending that request's Response signal on a later event-loop turn, recording each call with its
 * options. The source gets its own connection to the same bus and reports phase changes through a
 * state callback the fixture collects. Tests wait on those states with QTest::qWaitFor. The fake's
 * consent and answerStart switches, its CloseSession signal and an unregistered service name set
 * up refusal, a dialog left open, a session ended by the desktop and a missing portal.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include <string>
#include <vector>

#include "DBusPrivateBus.h"
#include "ManualClock.h"
#include "companion/PortalScreenSource.h"

// One entry of the streams result: a PipeWire node id and its property map. The two operators
// below marshal it as a D-Bus structure of a uint and a string-to-variant map.
struct PortalStream {
    uint node = 0;
    QVariantMap properties;
};
// Lets QVariant hold the type, which QVariant::fromValue needs when the Start results are built.
Q_DECLARE_METATYPE(PortalStream)

QDBusArgument& operator<<(QDBusArgument& argument, const PortalStream& stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}
// Reads the fields in the order the writer above puts them; qDBusRegisterMetaType needs both
// operators.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalStream& stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

namespace ivra::companion {
namespace {

using ivra::testing::PrivateBus;
using Phase = light::FeedSourceState::Phase;

// Upper bound for each wait on bus traffic. qWaitFor returns as soon as its condition holds, so
// passing tests seldom wait this long.
constexpr int kWaitMs = 5000;
// Object path the fake exports itself at; session and request paths are built under it.
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

struct PortalCall {
    QString method;
    QVariantMap options;
};

// The desktop portal's screen cast, as far as the source uses it. Every
// request answers through its request object's Response signal once the
// call has returned, as the real portal does after its dialog.
class FakeScreenCast : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")

public:
    // Registers the stream types before exporting, so a reply holding a list of PortalStream can
    // be marshalled. It then exports the scriptable slots and claims the portal's well-known name,
    // and both must succeed. The connection is kept so later signals go out on it.
    bool Start(QDBusConnection connection) {
        bus = connection;
        qDBusRegisterMetaType<PortalStream>();
        qDBusRegisterMetaType<QList<PortalStream>>();
        return bus.registerObject(kDesktopPath, this, QDBusConnection::ExportScriptableSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // The desktop closes the session (the user stopped sharing).
    void CloseSession() {
        // Sent from the path CreateSession stored, so it means something only after a
        // CreateSession; the signal carries an empty map.
        bus.send(QDBusMessage::createSignal(sessionPath, QStringLiteral("org.freedesktop.portal.Session"),
                                            QStringLiteral("Closed"))
                 << QVariantMap());
    }

    // Counts recorded calls with this method name; each comparison adds 1 or 0.
    int Count(const QString& method) const {
        int n = 0;
        for (const PortalCall& call : calls) n += call.method == method;
        return n;
    }

public slots:
    // The session path joins the caller's name in Sender() form and its session_handle_token. For
    // example, caller :1.7 with token t gives /org/freedesktop/portal/desktop/session/1_7/t, which
    // the Response then returns as session_handle.
    Q_SCRIPTABLE QDBusObjectPath CreateSession(const QVariantMap& options) {
        sessionPath = kDesktopPath + QStringLiteral("/session/") + Sender() + QLatin1Char('/') +
                      options.value(QStringLiteral("session_handle_token")).toString();
        QVariantMap results;
        results.insert(QStringLiteral("session_handle"), sessionPath);
        return Answer(QStringLiteral("CreateSession"), options, 0, results);
    }
    Q_SCRIPTABLE QDBusObjectPath SelectSources(const QDBusObjectPath&, const QVariantMap& options) {
        return Answer(QStringLiteral("SelectSources"), options, 0, {});
    }
    Q_SCRIPTABLE QDBusObjectPath Start(const QDBusObjectPath&, const QString&, const QVariantMap& options) {
        // The call is recorded here instead of through Answer, so no Response is ever sent and the
        // source keeps waiting. The closed-session test relies on this.
        if (!answerStart) {
            // The consent dialog stays up.
            calls.push_back({QStringLiteral("Start"), options});
            return QDBusObjectPath(kDesktopPath + QStringLiteral("/request/") + Sender() + QLatin1Char('/') +
                                   options.value(QStringLiteral("handle_token")).toString());
        }
        QVariantMap results;
        // One stream, node 57, with no properties. A refusal answers with response code 1 and
        // empty results.
        results.insert(QStringLiteral("streams"), QVariant::fromValue(QList<PortalStream>{{57, {}}}));
        return Answer(QStringLiteral("Start"), options, consent ? 0 : 1, consent ? results : QVariantMap());
    }
    // Hands out the read end of a pipe whose write end is already closed; if pipe fails, an
    // invalid descriptor is returned.
    Q_SCRIPTABLE QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap& options) {
        calls.push_back({QStringLiteral("OpenPipeWireRemote"), options});
        // A remote whose far end is gone: the stream cannot run on it.
        int ends[2];
        if (::pipe(ends) != 0) return {};
        ::close(ends[1]);
        QDBusUnixFileDescriptor handed(ends[0]);  // keeps a duplicate
        ::close(ends[0]);
        return handed;
    }

public:
    // Holds a connection looked up by a name nothing opens until Start assigns the real one.
    QDBusConnection bus{QStringLiteral("unset")};
    std::vector<PortalCall> calls;
    QString sessionPath;
    // Both switches are read when the call arrives, so a test sets them before StartSource.
    bool consent = true;
    bool answerStart = true;

private:
    // The caller's unique name without its leading ':' and with dots as underscores, the form used
    // in request and session paths; for example :1.42 becomes 1_42.
    QString Sender() const {
        QString sender = message().service().mid(1);
        return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    }

    // Records the call, then builds the request path from the caller and the handle_token option.
    // The Response is scheduled for a later event-loop turn so it leaves after the method's reply,
    // once the caller knows the path it is waiting on.
    QDBusObjectPath Answer(const QString& method, const QVariantMap& options, uint response,
                           const QVariantMap& results) {
        calls.push_back({method, options});
        const QString request = kDesktopPath + QStringLiteral("/request/") + Sender() + QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        // Captures by value because the lambda runs after Answer has returned.
        QTimer::singleShot(0, this, [this, request, response, results] {
            bus.send(QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                QStringLiteral("Response"))
                     << response << results);
        });
        return QDBusObjectPath(request);
    }
};

class PortalScreenSourceTest : public ::testing::Test {
protected:
    // The portal and the source use separate connections, so the source's calls arrive from a
    // unique name of their own, as a real client's would.
    void SetUp() override {
        ASSERT_TRUE(bus_.Started()) << bus_.Error().toStdString();
        ASSERT_TRUE(portal_.Start(bus_.Connect()));
        sourceBus_ = bus_.Connect();
        ASSERT_TRUE(sourceBus_.isConnected());
    }

    void StartSource(PortalScreenSource& source) {
        // Screen colours are ignored; only state changes are kept, in order.
        source.Start([](const light::ScreenColour&) {},
                     [this](const light::FeedSourceState& state) { states_.push_back(state); });
    }
    // Looks only at the latest state, so having passed through a phase earlier does not count;
    // WasRunning searches the whole history.
    bool Reached(Phase phase) {
        return QTest::qWaitFor([&] { return !states_.empty() && states_.back().phase == phase; }, kWaitMs);
    }
    bool WasRunning() const {
        for (const auto& state : states_) {
            if (state.phase == Phase::kRunning) return true;
        }
        return false;
    }

    PrivateBus bus_;
    FakeScreenCast portal_;
    QDBusConnection sourceBus_{QStringLiteral("unset")};
    sim::ManualClock clock_;
    std::vector<light::FeedSourceState> states_;
};

TEST_F(PortalScreenSourceTest, AsksForOneMonitorWithoutTheCursorAndOpensTheRemoteOnceAllowed) {
    PortalScreenSource source(clock_, sourceBus_);
    StartSource(source);
    // Start reports kStarting before any bus traffic is answered.
    EXPECT_EQ(source.State().phase, Phase::kStarting);
    // The remote is opened only after all three portal calls have been answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_.Count(QStringLiteral("OpenPipeWireRemote")) == 1; }, kWaitMs));

    ASSERT_GE(portal_.calls.size(), 4u);
    EXPECT_EQ(portal_.calls[0].method, QStringLiteral("CreateSession"));
    EXPECT_EQ(portal_.calls[1].method, QStringLiteral("SelectSources"));
    EXPECT_EQ(portal_.calls[1].options.value(QStringLiteral("types")).toUInt(), 1u) << "monitors";
    EXPECT_EQ(portal_.calls[1].options.value(QStringLiteral("cursor_mode")).toUInt(), 1u) << "cursor hidden";
    EXPECT_FALSE(portal_.calls[1].options.value(QStringLiteral("multiple")).toBool());
    EXPECT_EQ(portal_.calls[2].method, QStringLiteral("Start"));

    // The remote handed over leads nowhere: the stream on node 57 runs,
    // then ends, and the source says so without asking the desktop again.
    ASSERT_TRUE(Reached(Phase::kUnavailable));
    // The stream on node 57 reached kRunning before the dead remote ended it.
    EXPECT_TRUE(WasRunning());
    EXPECT_EQ(portal_.Count(QStringLiteral("CreateSession")), 1);
    source.Stop();
    // Stop sets kStopped at once, without waiting on the bus.
    EXPECT_EQ(source.State().phase, Phase::kStopped);
}

TEST_F(PortalScreenSourceTest, ARefusalIsNotAskedAgainUntilTheNextStart) {
    portal_.consent = false;
    PortalScreenSource source(clock_, sourceBus_);
    StartSource(source);
    ASSERT_TRUE(Reached(Phase::kUnavailable));
    // The refusal ends in kUnavailable with this exact detail text.
    EXPECT_EQ(states_.back().detail, "screen sharing was refused");
    EXPECT_FALSE(WasRunning());
    QTest::qWait(200);  // long enough for a retry to show
    EXPECT_EQ(portal_.Count(QStringLiteral("CreateSession")), 1);
    EXPECT_EQ(portal_.Count(QStringLiteral("OpenPipeWireRemote")), 0);

    portal_.consent = true;
    // consent is restored and Start is called again on the same source. The new start opens a
    // second session and this time reaches the remote.
    StartSource(source);
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_.Count(QStringLiteral("OpenPipeWireRemote")) == 1; }, kWaitMs));
    EXPECT_EQ(portal_.Count(QStringLiteral("CreateSession")), 2);
    source.Stop();
}

TEST_F(PortalScreenSourceTest, ASessionTheDesktopClosesEndsTheSourceWithoutAskingAgain) {
    portal_.answerStart = false;
    PortalScreenSource source(clock_, sourceBus_);
    StartSource(source);
    // Waiting for the recorded Start means CreateSession has already set the session path that
    // CloseSession sends from.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_.Count(QStringLiteral("Start")) == 1; }, kWaitMs));
    portal_.CloseSession();
    ASSERT_TRUE(Reached(Phase::kUnavailable));
    EXPECT_EQ(states_.back().detail, "screen sharing was ended by the desktop");
    QTest::qWait(200);  // long enough for a retry to show
    EXPECT_EQ(portal_.Count(QStringLiteral("CreateSession")), 1);
    source.Stop();
}

TEST_F(PortalScreenSourceTest, WithoutAPortalTheSourceSaysSo) {
    PortalScreenSource source(clock_, sourceBus_);
    // The name is dropped after the source is built but before it starts, so no service answers
    // the portal calls.
    portal_.bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    StartSource(source);
    ASSERT_TRUE(Reached(Phase::kUnavailable));
    // Only the phrase "not available" is required in the detail, not the full text.
    EXPECT_NE(states_.back().detail.find("not available"), std::string::npos) << states_.back().detail;
}

}  // namespace
}  // namespace ivra::companion

#include "PortalScreenSourceTest.moc"
