// The manager's interface (org.ivra.WirelessManager1) as the session bus
// sees it: every method, the signal and the LightControl property, each
// handed to the ManagerService that owns it. The interface is served through
// an adaptor rather than as the service object's own exported contents: for
// those Qt answers Properties.Get and GetAll whatever interface name the
// caller gives, while for an adaptor it checks the name, so any other name
// (an empty one means all) gets the standard
// org.freedesktop.DBus.Error.UnknownInterface.
#pragma once

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QString>

#include "dbus/BatteryLevelEntry.h"

namespace ivra::dbus {

class ManagerService;

class ManagerBusAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ivra.WirelessManager1")
    Q_PROPERTY(bool LightControl READ LightControlState)
    // Battery levels.
    Q_PROPERTY(QList<ivra::dbus::BatteryLevelEntry> BatteryLevels READ BatteryLevels)
    Q_PROPERTY(int LowBatteryThreshold READ LowBatteryThreshold)

public:
    // Owned by `service`; its LightControlChanged signal is relayed.
    explicit ManagerBusAdaptor(ManagerService& service);

    bool LightControlState() const;
    // Battery levels.
    QList<BatteryLevelEntry> BatteryLevels() const;
    int LowBatteryThreshold() const;

public slots:
    void SetLightControl(bool on);
    void ReapplyLightControl();
    QByteArray RequestDeviceList();
    bool GameEvent(const QString& name, int action, int effect);
    bool CompanionData(uint kind, const QByteArray& data);
    void ShowProgress();
    void OpenSettings();
    void Raise();
    void ActivateProfile(const QString& kind, const QString& name);

signals:
    void LightControlChanged(bool on);
    void ProfileChanged(const QString& kind, const QString& name);

private:
    ManagerService& service_;
};

}  // namespace ivra::dbus
