// What the window shows of the batteries: the tray icon's tooltip lists
// every battery-powered device with its level and charge state, the icon
// carries a red battery badge while one is low, and a desktop notification
// names the device whose battery fell below the threshold. The levels are
// also kept, named in the window's language, for the D-Bus BatteryLevels
// property.
//
// The battery watch may report from any thread; the reports are handled on
// this object's thread (the user interface's).
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "dbus/BatteryLevelEntry.h"
#include "dbus/DesktopNotifier.h"
#include "services/BatteryWatch.h"

class QSystemTrayIcon;

namespace ivra::shell {

// The freedesktop icon name the low-battery notification carries.
inline constexpr char kLowBatteryIconName[] = "battery-caution";

class BatteryTray final : public QObject, public IBatteryPresenter {
    Q_OBJECT
public:
    // `notifier` may be null (no notifications); `baseIcon` is the tray's
    // icon without a badge and `title` its tooltip's first line.
    BatteryTray(dbus::DesktopNotifier* notifier, QIcon baseIcon, QString title, QObject* parent = nullptr);

    // IBatteryPresenter
    void OnLowBattery(const BatteryNotice& notice) override;
    void OnBatteryLevels(const std::vector<BatteryLevel>& levels, int threshold) override;

    // Where the low-battery notices go from now on (null: nowhere).
    void SetNotifier(dbus::DesktopNotifier* notifier) { notifier_ = notifier; }
    // The tray icon kept up to date (null: none yet, or no tray).
    void SetTray(QSystemTrayIcon* tray);
    // The title, then one line per battery: "Mouse: 14 %, charging".
    QString ToolTip() const;
    // The base icon, with the badge while a battery is low.
    QIcon Icon() const;
    bool AnyLow() const;
    // The levels as the D-Bus property gives them, named in the language shown.
    dbus::BatteryLevelList DBusLevels() const;
    int Threshold() const { return threshold_; }
    // The language changed: the tooltip and the names again.
    void Retranslate();

signals:
    // The levels, their names or the threshold changed.
    void LevelsChanged();

private:
    void ShowLevels(const std::vector<BatteryLevel>& levels, int threshold);
    void TellLow(const BatteryNotice& notice);
    void UpdateTray();

    QPointer<dbus::DesktopNotifier> notifier_;
    QIcon baseIcon_;
    QIcon badgedIcon_;
    QString title_;
    QPointer<QSystemTrayIcon> tray_;
    std::vector<BatteryLevel> levels_;
    int threshold_ = power::kDefaultThreshold;
};

// `base` with a red battery and exclamation mark in its lower right corner,
// at every size the base icon has.
QIcon WithLowBatteryBadge(const QIcon& base);

}  // namespace ivra::shell
