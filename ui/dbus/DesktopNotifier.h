// Desktop notifications through org.freedesktop.Notifications (the
// notification server of the session): the program's name, an icon name, a
// summary and a body. The call is sent without waiting for the answer; a
// failed call (no server, an error reply) is written once as a debug line,
// since nothing else is there to tell.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace ivra::dbus {

inline constexpr char kNotificationsService[] = "org.freedesktop.Notifications";
inline constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
inline constexpr char kNotificationsInterface[] = "org.freedesktop.Notifications";
inline constexpr char kNotifierAppName[] = "Ivra Wireless Manager";

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // Notifies on `bus` (the session bus in the program, a private one in tests).
    explicit DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // Sends one notification. False when there is no bus to send it on.
    // Any thread: the call is made on this object's thread.
    bool Notify(const QString& iconName, const QString& summary, const QString& body);

private:
    void Send(const QString& iconName, const QString& summary, const QString& body);
    void LogFailureOnce(const QString& what);

    QDBusConnection bus_;
    bool failureLogged_ = false;
};

}  // namespace ivra::dbus
