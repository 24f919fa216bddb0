/*
 * Sends desktop notifications to the session's notification server. Notify refuses when the bus is
 * not connected. Otherwise it runs Send on the object's own thread, either at once or queued. Send
 * makes an asynchronous call and returns without waiting for the reply. A watcher then handles the
 * reply, and LogFailureOnce writes only the first failure, whether it is a missing bus or an error
 * reply.
 */
#include "dbus/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include "base/DebugOutput.h"

namespace ivra::dbus {
namespace {

// The server's default display time.
constexpr int kDefaultExpiry = -1;

}  // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

bool DesktopNotifier::Notify(const QString& iconName, const QString& summary, const QString& body) {
    if (!bus_.isConnected()) {
        LogFailureOnce(QStringLiteral("no session bus"));
        return false;
    }
    // D-Bus calls are made on this object's thread. From another thread, the copied strings are
    // queued to it.
    if (QThread::currentThread() == thread()) {
        Send(iconName, summary, body);
    } else {
        QMetaObject::invokeMethod(
            this, [this, iconName, summary, body] { Send(iconName, summary, body); }, Qt::QueuedConnection);
    }
    // True means the call was made or queued, not that a notification appeared.
    return true;
}

void DesktopNotifier::Send(const QString& iconName, const QString& summary, const QString& body) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kNotificationsService), QLatin1String(kNotificationsPath),
                                       QLatin1String(kNotificationsInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("ivra-wireless-manager"));
    hints.insert(QStringLiteral("category"), QStringLiteral("device"));
    // The arguments follow the order of the Notify method: program name, the id to replace (0 for
    // a new notice), icon, summary, body, an empty action list, the hints and the display time.
    call << QString::fromLatin1(kNotifierAppName) << uint(0) << iconName << summary << body << QStringList() << hints
         << kDefaultExpiry;
    // The watcher is parented to the notifier and deletes itself once the reply has been handled.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            LogFailureOnce(QStringLiteral("%1 (%2)").arg(reply.error().name(), reply.error().message()));
        }
        finished->deleteLater();
    });
}

void DesktopNotifier::LogFailureOnce(const QString& what) {
    // The flag is shared by every kind of failure, so only the first failure is ever written.
    if (failureLogged_) return;
    failureLogged_ = true;
    DebugLine(QStringLiteral("notifications: %1; low-battery notices are not shown").arg(what).toStdString());
}

}  // namespace ivra::dbus
