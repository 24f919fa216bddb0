// One device's battery as the manager's BatteryLevels property gives it, a
// D-Bus struct (ssiib): the kind name ("mouse", "HD", "keyboard"), the name
// shown in the window's language, the level in percent, the charge state (0
// discharging, 1 charging, 2 full, 3 unknown) and whether it is low (below
// the threshold and not charging).
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace ivra::dbus {

struct BatteryLevelEntry {
    QString kind;
    QString name;
    int level = 0;
    int chargeState = 3;
    bool low = false;

    bool operator==(const BatteryLevelEntry&) const = default;
};

using BatteryLevelList = QList<BatteryLevelEntry>;

QDBusArgument& operator<<(QDBusArgument& argument, const BatteryLevelEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, BatteryLevelEntry& entry);

// Registers the types with Qt's meta-type and D-Bus systems (once).
void RegisterBatteryLevelTypes();

}  // namespace ivra::dbus

Q_DECLARE_METATYPE(ivra::dbus::BatteryLevelEntry)
