// The manager's D-Bus session interface: how other programs turn the light
// control on and off and hear its state, ask for the device list, send game
// light events and companion data, show the progress indicator, open the
// settings window and raise the main window. The interface is described in
// org.ivra.WirelessManager1.xml and docs/dbus.md; the bus reaches it
// through ManagerBusAdaptor.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "discovery/DeviceCatalogue.h"
#include "dbus/BatteryLevelEntry.h"
#include "dbus/ManagerCommands.h"
#include "models/power/BatteryAlarm.h"

namespace ivra::dbus {

inline constexpr char kManagerServiceName[] = "org.ivra.WirelessManager";
inline constexpr char kManagerObjectPath[] = "/org/ivra/WirelessManager";
inline constexpr char kManagerInterface[] = "org.ivra.WirelessManager1";

class ManagerService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ivra.WirelessManager1")

public:
    explicit ManagerService(IManagerCommands& commands, const DeviceCatalogue& catalogue = DeviceCatalogue::Shipped(),
                            QObject* parent = nullptr);
    ~ManagerService() override;

    // Exports the object and takes the well-known name on `bus`. False, with
    // one debug line for the life of this object, when there is no bus or
    // the name is taken; the program runs on without the interface.
    bool Start(const QDBusConnection& bus);
    bool StartOnSessionBus();
    bool IsRegistered() const { return registered_; }

    // Tells other programs the light-control state (the broadcast state).
    // Call it whenever the state changes and once at start-up.
    void NotifyLightControl(bool on);

    // Tells other programs that the kind's current profile is now `name`.
    void NotifyProfileChanged(const QString& kind, const QString& name);

    // The LightControl property (served by ManagerBusAdaptor).
    bool lightControlState() const;

    // ---- Battery levels --------------------------------------------------
    // The battery-powered devices' levels and the low-battery threshold, as
    // the BatteryLevels and LowBatteryThreshold properties give them; a
    // change is announced by org.freedesktop.DBus.Properties.PropertiesChanged.
    void SetBatteryLevels(const BatteryLevelList& levels, int threshold);
    BatteryLevelList BatteryLevels() const { return batteryLevels_; }
    int LowBatteryThreshold() const { return lowBatteryThreshold_; }

public slots:
    Q_SCRIPTABLE void SetLightControl(bool on);
    Q_SCRIPTABLE void ReapplyLightControl();
    Q_SCRIPTABLE QByteArray RequestDeviceList();
    // True when the event was passed on; false while processing is off.
    // An unknown name is an InvalidArgs error.
    Q_SCRIPTABLE bool GameEvent(const QString& name, int action, int effect);
    // True when the data was taken; false for an unknown kind or data
    // shorter than the kind's size.
    Q_SCRIPTABLE bool CompanionData(uint kind, const QByteArray& data);
    Q_SCRIPTABLE void ShowProgress();
    Q_SCRIPTABLE void OpenSettings();
    Q_SCRIPTABLE void Raise();
    // An unknown kind or profile name is an InvalidArgs error; a selection
    // that could not be written a Failed error.
    Q_SCRIPTABLE void ActivateProfile(const QString& kind, const QString& name);

signals:
    Q_SCRIPTABLE void LightControlChanged(bool on);
    Q_SCRIPTABLE void ProfileChanged(const QString& kind, const QString& name);

private:
    void LogFailureOnce(const QString& what);
    // Sends PropertiesChanged for this interface's `changed` properties.
    void EmitPropertiesChanged(const QVariantMap& changed);

    IManagerCommands& commands_;
    const DeviceCatalogue& catalogue_;
    QDBusConnection bus_;
    bool registered_ = false;
    bool ownsName_ = false;
    bool failureLogged_ = false;
    // Battery levels.
    BatteryLevelList batteryLevels_;
    int lowBatteryThreshold_ = power::kDefaultThreshold;
};

}  // namespace ivra::dbus
