/*
 * Shows a device's power state on its page by finding named child controls and setting their
 * values, visibility and pictures. PreparePowerPanel decides once which parts a device has, and
 * ShowPowerOnPage then fills them from each status read. The charge and phone pictures are
 * 16-pixel pixmaps painted in code and chosen by a file-like name, and each label keeps that name
 * in its "picture" property so that PowerPictureOf can report what is shown. Every control is
 * optional: a missing or differently typed control is skipped.
 */
#include "device/PagePowerDisplay.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <algorithm>

#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"

namespace ivra::ui {
namespace {

constexpr int kGlyph = 16;
const QColor kInk(0xC8, 0xCE, 0xDA);
const QColor kCharge(0x3D, 0xDC, 0x84);
const QColor kAccent(0x00, 0x99, 0xFF);

template <class T>
T* Control(QWidget* page, const char* name) {
    // Null when the page has no control of that name or it is not of type T, which is why every
    // caller checks the result.
    return qobject_cast<T*>(dui::PaintManager::FindSubControlByName(page, QString::fromLatin1(name)));
}

void DrawBattery(QPainter& p, bool full) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 4.5, 11, 7), 1.5, 1.5);
    p.fillRect(QRectF(13, 6.5, 1.8, 3), kInk);
    // A full battery gets a long green fill; any other state a short fill in the outline colour.
    p.fillRect(QRectF(3, 6, full ? 8 : 5, 4), full ? kCharge : kInk);
}

void DrawBolt(QPainter& p, const QColor& colour) {
    QPainterPath bolt;
    bolt.moveTo(9.5, 1);
    bolt.lineTo(4, 9);
    bolt.lineTo(7.5, 9);
    bolt.lineTo(6, 15);
    bolt.lineTo(12, 6.5);
    bolt.lineTo(8.5, 6.5);
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(bolt);
}

void DrawWaves(QPainter& p) {
    p.setPen(QPen(kAccent, 1.3));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so 90 * 16 draws a quarter circle; the two arcs
    // differ only in radius.
    p.drawArc(QRectF(0.5, 9, 6, 6), 0, 90 * 16);
    p.drawArc(QRectF(-2.5, 6, 12, 12), 0, 90 * 16);
}

void DrawPhone(QPainter& p, const QString& mark) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 1, 8, 14), 2, 2);
    // An empty mark means no phone on the pad: the outline is struck through instead of labelled.
    if (mark.isEmpty()) {
        p.drawLine(QPointF(2, 14), QPointF(14, 2));  // no phone
        return;
    }
    QFont font = p.font();
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(4, 3, 8, 10), Qt::AlignCenter, mark);
}

// Draws the picture `name` names ("power/powering.png", ...).
QPixmap Picture(const QString& name) {
    QPixmap pixmap(kGlyph, kGlyph);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Names are matched exactly; any other name, "power/Phone_type_no_device.png" among them,
    // falls through to the struck-through phone.
    if (name == QLatin1String("power/powered.png")) {
        DrawBattery(p, false);
    } else if (name == QLatin1String("power/power.png")) {
        DrawBattery(p, true);
    } else if (name == QLatin1String("power/powering.png")) {
        DrawBolt(p, kCharge);
    } else if (name == QLatin1String("power/wuxian_powering.png")) {
        DrawBolt(p, kCharge);
        DrawWaves(p);
    } else if (name == QLatin1String("power/Phone_type_iphone.png")) {
        DrawPhone(p, QStringLiteral("i"));
    } else if (name == QLatin1String("power/Phone_type_samsung.png")) {
        DrawPhone(p, QStringLiteral("S"));
    } else if (name == QLatin1String("power/Phone_type_other.png")) {
        DrawPhone(p, QStringLiteral("?"));
    } else {
        DrawPhone(p, QString());
    }
    return pixmap;
}

void ShowPicture(QLabel* label, const QString& name) {
    // The name is stored next to the pixmap because the pixmap alone does not tell which picture
    // it is; PowerPictureOf reads it back.
    label->setProperty("picture", name);
    label->setPixmap(Picture(name));
}

}  // namespace

void PreparePowerPanel(QWidget* page, const PowerCapabilities& power) {
    if (page == nullptr) return;
    if (auto* panel = Control<QWidget>(page, "device_power_Layout")) {
        // A charging pad without a battery still shows the panel, for its phone picture.
        panel->setVisible(power.battery || power.phoneType);
    }
    if (auto* phone = Control<QLabel>(page, "device_phone_type")) phone->setVisible(power.phoneType);
    // The receiver mark stays hidden until ShowPowerOnPage gets a status from a device that is not
    // a pad.
    if (auto* mark = Control<QLabel>(page, "device_wuxian_logo")) mark->setVisible(false);
}

void ShowPowerOnPage(QWidget* page, const PowerStatus& status, const PowerCapabilities& power) {
    if (page == nullptr || !status.known) return;
    // For example, 130 becomes 100 and -5 becomes 0, so the gauge and the text never leave 0..100.
    const int percent = std::clamp(status.batteryPercent, 0, 100);
    auto* gauge = Control<QProgressBar>(page, "device_Power_progress");
    // The gauge is drawn from the right: its value is what is used up.
    if (gauge != nullptr) gauge->setValue(100 - percent);
    if (auto* value = Control<QLabel>(page, "device_power_value")) {
        // A level of 80 shows as "80%" while the gauge above holds 20.
        value->setText(QString::number(percent) + QLatin1Char('%'));
    }
    auto* mark = Control<QLabel>(page, "device_wuxian_logo");
    // On a pad the mark is left as it is, hidden by PreparePowerPanel.
    if (mark != nullptr && !power.phoneType) mark->setVisible(status.throughReceiver);
    if (auto* picture = Control<QLabel>(page, "device_power_status")) {
        switch (status.charge) {
            case ChargeState::kDischarging:
                if (gauge != nullptr) gauge->setVisible(true);
                ShowPicture(picture, QStringLiteral("power/powered.png"));
                break;
            case ChargeState::kCharging:
                // Charging through the receiver: the mark says it, no gauge.
                if (gauge != nullptr) gauge->setVisible(!status.throughReceiver);
                ShowPicture(picture, status.throughReceiver ? QStringLiteral("power/wuxian_powering.png")
                                                            : QStringLiteral("power/powering.png"));
                break;
            case ChargeState::kFull:
                if (gauge != nullptr) gauge->setVisible(true);
                ShowPicture(picture, QStringLiteral("power/power.png"));
                break;
            // An unknown charge state leaves both the picture and the gauge's visibility as the
            // last known state set them.
            case ChargeState::kUnknown: break;
        }
    }
    // Only pads get the phone picture and tooltip.
    if (!power.phoneType) return;
    if (auto* phone = Control<QLabel>(page, "device_phone_type")) {
        QString key = QStringLiteral("Phone_type_no_device");
        switch (status.phone) {
            case PhoneOnPad::kIphone: key = QStringLiteral("Phone_type_iphone"); break;
            case PhoneOnPad::kSamsung: key = QStringLiteral("Phone_type_samsung"); break;
            case PhoneOnPad::kOther: key = QStringLiteral("Phone_type_other"); break;
            case PhoneOnPad::kNone: break;
        }
        phone->setToolTip(dui::LanguageResources::Instance().Text(key));
        // The key doubles as the picture name: a Samsung phone gives
        // "power/Phone_type_samsung.png", drawn with an "S".
        ShowPicture(phone, QStringLiteral("power/") + key + QStringLiteral(".png"));
    }
}

QString PowerPictureOf(const QWidget* label) {
    return label != nullptr ? label->property("picture").toString() : QString();
}

}  // namespace ivra::ui
