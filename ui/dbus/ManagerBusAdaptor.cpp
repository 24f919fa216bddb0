#include "dbus/ManagerBusAdaptor.h"

#include "dbus/ManagerService.h"

namespace ivra::dbus {

ManagerBusAdaptor::ManagerBusAdaptor(ManagerService& service) : QDBusAbstractAdaptor(&service), service_(service) {
    setAutoRelaySignals(true);  // the service's LightControlChanged goes out as this interface's
}

bool ManagerBusAdaptor::LightControlState() const {
    return service_.lightControlState();
}

// Battery levels.
QList<BatteryLevelEntry> ManagerBusAdaptor::BatteryLevels() const {
    return service_.BatteryLevels();
}

int ManagerBusAdaptor::LowBatteryThreshold() const {
    return service_.LowBatteryThreshold();
}

void ManagerBusAdaptor::SetLightControl(bool on) {
    service_.SetLightControl(on);
}

void ManagerBusAdaptor::ReapplyLightControl() {
    service_.ReapplyLightControl();
}

QByteArray ManagerBusAdaptor::RequestDeviceList() {
    return service_.RequestDeviceList();
}

bool ManagerBusAdaptor::GameEvent(const QString& name, int action, int effect) {
    // The service answers an unknown name with an error reply: the call's
    // context is the service's, as the adaptor's parent.
    return service_.GameEvent(name, action, effect);
}

bool ManagerBusAdaptor::CompanionData(uint kind, const QByteArray& data) {
    return service_.CompanionData(kind, data);
}

void ManagerBusAdaptor::ShowProgress() {
    service_.ShowProgress();
}

void ManagerBusAdaptor::OpenSettings() {
    service_.OpenSettings();
}

void ManagerBusAdaptor::Raise() {
    service_.Raise();
}

void ManagerBusAdaptor::ActivateProfile(const QString& kind, const QString& name) {
    service_.ActivateProfile(kind, name);
}

}  // namespace ivra::dbus
