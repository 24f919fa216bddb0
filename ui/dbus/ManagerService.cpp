/*
 * Serves the manager's D-Bus object by passing each remote call on to IManagerCommands, after
 * refusing bad arguments with an InvalidArgs reply when the call came over the bus. Start must
 * succeed before anything is reachable: it exports the object and then takes the well-known name,
 * and undoes the export if the name is taken. The registered_ flag gates the destructor's cleanup
 * and the hand-built PropertiesChanged signal for the battery properties. The device list and
 * battery levels come from the catalogue and the stored list, not from the commands.
 */
#include "dbus/ManagerService.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <span>

#include "base/DebugOutput.h"
#include "dbus/DeviceListAnswer.h"
#include "dbus/ManagerBusAdaptor.h"
#include "dbus/SuspendPolicy.h"
#include "services/GameLightEvents.h"
#include "services/KindRegistry.h"

namespace ivra::dbus {
namespace {

// The only names GameEvent accepts; all four reach the same GameLightEvent call.
constexpr const char* kGameEventNames[] = {"Game_Start", "Game_End", "Game_Kill", "Game_Death"};

bool IsGameEventName(const QString& name) {
    for (const char* known : kGameEventNames) {
        if (name == QLatin1String(known)) return true;
    }
    return false;
}

// A view over the array's own storage, so it is valid only while `data` lives and is unchanged.
std::span<const uint8_t> Bytes(const QByteArray& data) {
    return {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())};
}

}  // namespace

ManagerService::ManagerService(IManagerCommands& commands, const DeviceCatalogue& catalogue, QObject* parent)
    : QObject(parent), commands_(commands), catalogue_(catalogue), bus_(QStringLiteral("ivra-no-bus")) {
    RegisterBatteryLevelTypes();
    // The adaptor is created with this object as parent, so Qt deletes it with the service;
    // registerObject with ExportAdaptors is what puts it on the bus.
    new ManagerBusAdaptor(*this);  // a child: it goes with this object
}

ManagerService::~ManagerService() {
    // The name is released before the object, the reverse of the order Start takes them in.
    if (ownsName_) bus_.unregisterService(QLatin1String(kManagerServiceName));
    if (registered_) bus_.unregisterObject(QLatin1String(kManagerObjectPath));
}

bool ManagerService::StartOnSessionBus() {
    return Start(QDBusConnection::sessionBus());
}

bool ManagerService::Start(const QDBusConnection& bus) {
    // A second Start after success does nothing and still reports success.
    if (registered_) return true;
    if (!bus.isConnected()) {
        LogFailureOnce(QStringLiteral("no session bus (%1)").arg(bus.lastError().message()));
        return false;
    }
    bus_ = bus;
    if (!bus_.registerObject(QLatin1String(kManagerObjectPath), this, QDBusConnection::ExportAdaptors)) {
        LogFailureOnce(QStringLiteral("cannot export %1").arg(QLatin1String(kManagerObjectPath)));
        return false;
    }
    if (!bus_.registerService(QLatin1String(kManagerServiceName))) {
        // The object is unexported again so a failed start leaves nothing half-registered and
        // registered_ stays false.
        bus_.unregisterObject(QLatin1String(kManagerObjectPath));
        LogFailureOnce(QStringLiteral("the name %1 is taken (%2)")
                           .arg(QLatin1String(kManagerServiceName), bus_.lastError().message()));
        return false;
    }
    registered_ = true;
    ownsName_ = true;
    return true;
}

void ManagerService::LogFailureOnce(const QString& what) {
    // Only the first failure is logged for this object's life; later failures of any kind stay
    // silent.
    if (failureLogged_) return;
    failureLogged_ = true;
    DebugLine(QStringLiteral("D-Bus: %1; other programs cannot reach the manager").arg(what).toStdString());
}

void ManagerService::NotifyLightControl(bool on) {
    // Without a registered object the signal goes nowhere.
    emit LightControlChanged(on);
}

void ManagerService::NotifyProfileChanged(const QString& kind, const QString& name) {
    emit ProfileChanged(kind, name);
}

void ManagerService::ActivateProfile(const QString& kind, const QString& name) {
    // A kind is named as ivractl names it: its name or an alias, any case.
    const KindTraits* traits = FindKindByName(kind.toStdString());
    // An unknown kind keeps the caller's spelling for the error text; a known one uses the
    // canonical name, whatever alias or case was given.
    const std::string kindName = traits != nullptr ? std::string(traits->name) : kind.toStdString();
    std::string error;
    if (traits == nullptr) {
        error = "unknown kind \"" + kindName + "\" (" + KindNamesText() + ")";
    } else if (commands_.ActivateProfile(kindName, name.toStdString(), error)) {
        return;
    }
    DebugLine("D-Bus ActivateProfile: " + error);
    // A direct C++ call gets only the debug line; an error reply is sent only when a bus message
    // is being handled.
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QString::fromStdString(error));
}

bool ManagerService::lightControlState() const {
    return commands_.LightControl();
}

void ManagerService::SetLightControl(bool on) {
    commands_.SetLightControl(on);
}

void ManagerService::ReapplyLightControl() {
    commands_.ReapplyLightControl();
}

QByteArray ManagerService::RequestDeviceList() {
    const std::vector<uint8_t> answer = BuildDeviceListAnswer(catalogue_);
    return {reinterpret_cast<const char*>(answer.data()), static_cast<qsizetype>(answer.size())};
}

bool ManagerService::GameEvent(const QString& name, int action, int effect) {
    if (!IsGameEventName(name)) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown game event \"%1\"").arg(name));
        }
        return false;
    }
    // Values no game event carries are refused, not cut to a byte.
    if (!GameLightEvents::ValidAction(action) || !GameLightEvents::ValidEffect(effect)) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs,
                           !GameLightEvents::ValidAction(action)
                               ? QStringLiteral("the action must be 0, 1 or 2, not %1").arg(action)
                               : QStringLiteral("the effect must be 0..255, not %1").arg(effect));
        }
        return false;
    }
    // HandledWhileSuspended is false for game events, so while processing is off every valid event
    // is dropped with a false result and no error reply.
    if (!commands_.ProcessingEnabled() && !HandledWhileSuspended(ManagerInput::kGameEvent)) return false;
    commands_.GameLightEvent(action, effect);
    return true;
}

bool ManagerService::CompanionData(uint kind, const QByteArray& data) {
    // Data of another kind or size is refused whole, with what is wrong.
    const std::span<const uint8_t> bytes = Bytes(data);
    // Any problem with the kind or with the length stops the call before decoding; nothing is fed
    // in part.
    if (const std::optional<std::string> problem = light::CompanionDataProblem(kind, bytes.size())) {
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QString::fromStdString(*problem));
        return false;
    }
    // Any kind that passed the check and is not the sound-frame kind is decoded as a screen
    // colour, and both decode results are dereferenced without a further check.
    if (kind == light::kSoundFrameKind) {
        commands_.FeedSoundFrame(*light::DecodeSoundFrame(bytes));
    } else {
        commands_.FeedScreenColour(*light::DecodeScreenColour(bytes));
    }
    return true;
}

void ManagerService::ShowProgress() {
    commands_.ShowProgress();
}

void ManagerService::OpenSettings() {
    commands_.OpenSettingsCentred();
}

void ManagerService::Raise() {
    commands_.RaiseWindow();
}

// ---- Battery levels ------------------------------------------------------------

void ManagerService::SetBatteryLevels(const BatteryLevelList& levels, int threshold) {
    // Only the properties whose values differ go into the map; for example, the same levels with a
    // threshold that moves from 10 to 20 send just LowBatteryThreshold, and identical values send
    // nothing.
    QVariantMap changed;
    if (levels != batteryLevels_) {
        batteryLevels_ = levels;
        changed.insert(QStringLiteral("BatteryLevels"), QVariant::fromValue(levels));
    }
    if (threshold != lowBatteryThreshold_) {
        lowBatteryThreshold_ = threshold;
        changed.insert(QStringLiteral("LowBatteryThreshold"), threshold);
    }
    if (!changed.isEmpty()) EmitPropertiesChanged(changed);
}

void ManagerService::EmitPropertiesChanged(const QVariantMap& changed) {
    // Values set before Start are stored and served, but no signal is sent for them.
    if (!registered_) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(kManagerObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The arguments follow the standard PropertiesChanged form: interface name, changed values,
    // then an empty list of invalidated properties.
    signal << QString::fromLatin1(kManagerInterface) << changed << QStringList();
    if (!bus_.send(signal)) LogFailureOnce(QStringLiteral("cannot send PropertiesChanged"));
}

}  // namespace ivra::dbus
