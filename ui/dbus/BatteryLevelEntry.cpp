/*
 * Converts a battery entry to and from a D-Bus structure. The five fields are written and read in
 * the same order as the (ssiib) signature. RegisterBatteryLevelTypes registers the entry and the
 * list with Qt's D-Bus system, so the BatteryLevels property can be sent.
 */
#include "dbus/BatteryLevelEntry.h"

#include <QDBusMetaType>

namespace ivra::dbus {

QDBusArgument& operator<<(QDBusArgument& argument, const BatteryLevelEntry& entry) {
    argument.beginStructure();
    argument << entry.kind << entry.name << entry.level << entry.chargeState << entry.low;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BatteryLevelEntry& entry) {
    argument.beginStructure();
    argument >> entry.kind >> entry.name >> entry.level >> entry.chargeState >> entry.low;
    argument.endStructure();
    return argument;
}

void RegisterBatteryLevelTypes() {
    // The initialiser of a function-local static runs once, even when several threads call this.
    static const bool kRegistered = [] {
        qDBusRegisterMetaType<BatteryLevelEntry>();
        qDBusRegisterMetaType<BatteryLevelList>();
        return true;
    }();
    (void)kRegistered;
}

}  // namespace ivra::dbus
