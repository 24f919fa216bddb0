/*
 * Turns battery reports into tray state and notifications. Reports may come from any thread:
 * OnLowBattery and OnBatteryLevels do their work directly when called on this object's thread, and
 * otherwise queue a copy of the data to it, so levels_ and the tray are only touched there.
 * ShowLevels stores the list and the threshold, refreshes the tooltip and icon through UpdateTray
 * and emits LevelsChanged; TellLow sends a single desktop notification. The badged icon is drawn
 * once, in the constructor.
 */
#include "shell/BatteryTray.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>

#include "dbus/DesktopNotifier.h"
#include "dui/LanguageResources.h"

namespace ivra::shell {
namespace {

QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

// Device names are language keys too, so they follow the window's language.
QString DeviceName(const std::string& nameTextKey) {
    return dui::LanguageResources::Instance().Text(QString::fromStdString(nameTextKey));
}

QString LevelLine(const BatteryLevel& level) {
    const char* key = "battery_level_text";
    // Full is checked last, so it overrides charging; any other state keeps the plain text. The
    // text takes the name as %1 and the percentage as %2, and a low battery gets a suffix.
    if (level.charge == ChargeState::kCharging) key = "battery_level_charging_text";
    if (level.charge == ChargeState::kFull) key = "battery_level_full_text";
    QString line = Text(key).arg(DeviceName(level.nameTextKey)).arg(level.percent);
    if (level.low) line += Text("battery_level_low_suffix_text");
    return line;
}

}  // namespace

QIcon WithLowBatteryBadge(const QIcon& base) {
    QList<QSize> sizes = base.availableSizes();
    // An icon that lists no sizes gets the badge drawn at 16, 32 and 64 pixels.
    if (sizes.isEmpty()) sizes = {QSize(16, 16), QSize(32, 32), QSize(64, 64)};
    QIcon icon;
    for (const QSize& size : sizes) {
        QPixmap pixmap = base.pixmap(size);
        // When the base cannot give a pixmap at this size, a transparent one is used, so the badge
        // still shows on its own.
        if (pixmap.isNull()) {
            pixmap = QPixmap(size);
            pixmap.fill(Qt::transparent);
        }
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal w = size.width();
        const qreal h = size.height();
        // A battery lying in the lower right quarter, red, with a white "!".
        const QRectF body(w * 0.46, h * 0.58, w * 0.46, h * 0.38);
        // The tip sits past the body's right edge, over its middle 40%. At 32 pixels the body
        // spans x 14.72 to 29.44 and y 18.56 to 30.72, and the tip spans x 29.44 to 31.36.
        const QRectF tip(body.right(), body.top() + body.height() * 0.3, w * 0.06, body.height() * 0.4);
        // The outline is at least one pixel wide and grows with size: two pixels at 64.
        painter.setPen(QPen(Qt::white, qMax(1.0, w / 32)));
        painter.setBrush(QColor(0xE0, 0x20, 0x20));
        painter.drawRoundedRect(body, w * 0.06, w * 0.06);
        painter.setPen(Qt::NoPen);
        painter.drawRect(tip);
        painter.setBrush(Qt::white);
        const qreal barWidth = qMax(1.0, w * 0.07);
        const qreal cx = body.center().x();
        // The bar of the "!" covers 18% to 60% of the body's height, and its dot covers 68% to
        // 82%.
        painter.drawRect(QRectF(cx - barWidth / 2, body.top() + body.height() * 0.18, barWidth, body.height() * 0.42));
        painter.drawRect(QRectF(cx - barWidth / 2, body.top() + body.height() * 0.68, barWidth, body.height() * 0.14));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// baseIcon_ is declared before badgedIcon_, so it already holds the moved icon when the badge is
// drawn from it.
BatteryTray::BatteryTray(dbus::DesktopNotifier* notifier, QIcon baseIcon, QString title, QObject* parent)
    : QObject(parent), notifier_(notifier), baseIcon_(std::move(baseIcon)), badgedIcon_(WithLowBatteryBadge(baseIcon_)),
      title_(std::move(title)) {}

void BatteryTray::OnLowBattery(const BatteryNotice& notice) {
    // On this thread the notice is handled before the call returns; from another thread a copy is
    // queued.
    if (QThread::currentThread() == thread()) {
        TellLow(notice);
    } else {
        QMetaObject::invokeMethod(
            this, [this, notice] { TellLow(notice); }, Qt::QueuedConnection);
    }
}

void BatteryTray::OnBatteryLevels(const std::vector<BatteryLevel>& levels, int threshold) {
    if (QThread::currentThread() == thread()) {
        ShowLevels(levels, threshold);
    } else {
        // The levels are captured by value, because the caller's vector may be gone when the
        // queued call runs.
        QMetaObject::invokeMethod(
            this, [this, levels, threshold] { ShowLevels(levels, threshold); }, Qt::QueuedConnection);
    }
}

void BatteryTray::ShowLevels(const std::vector<BatteryLevel>& levels, int threshold) {
    levels_ = levels;
    threshold_ = threshold;
    UpdateTray();
    emit LevelsChanged();
}

void BatteryTray::TellLow(const BatteryNotice& notice) {
    // No notification when no notifier was given or it was destroyed, since the QPointer is then
    // null.
    if (!notifier_) return;
    const QString name = DeviceName(notice.nameTextKey);
    notifier_->Notify(QString::fromLatin1(kLowBatteryIconName), Text("battery_low_summary_text").arg(name),
                      Text("battery_low_body_text").arg(name).arg(notice.percent));
}

void BatteryTray::SetTray(QSystemTrayIcon* tray) {
    tray_ = tray;
    UpdateTray();
}

QString BatteryTray::ToolTip() const {
    QStringList lines{title_};
    for (const BatteryLevel& level : levels_) lines << LevelLine(level);
    return lines.join(QLatin1Char('\n'));
}

bool BatteryTray::AnyLow() const {
    for (const BatteryLevel& level : levels_) {
        if (level.low) return true;
    }
    return false;
}

QIcon BatteryTray::Icon() const {
    return AnyLow() ? badgedIcon_ : baseIcon_;
}

dbus::BatteryLevelList BatteryTray::DBusLevels() const {
    dbus::BatteryLevelList entries;
    for (const BatteryLevel& level : levels_) {
        // The charge state is sent as its enum's integer value.
        entries.append({QString::fromStdString(level.kindName), DeviceName(level.nameTextKey), level.percent,
                        static_cast<int>(level.charge), level.low});
    }
    return entries;
}

// The names are looked up again in the new language, and LevelsChanged tells listeners to read the
// renamed levels again.
void BatteryTray::Retranslate() {
    UpdateTray();
    emit LevelsChanged();
}

void BatteryTray::UpdateTray() {
    // The QPointer becomes null once the tray icon is deleted, so later updates are dropped.
    if (!tray_) return;
    tray_->setToolTip(ToolTip());
    tray_->setIcon(Icon());
}

}  // namespace ivra::shell
