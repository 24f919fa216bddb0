#include "panels/recoil/GunPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ivra::panels {
namespace {

// What tells the guns apart, in a 220 x 64 box.
struct GunShape {
    qreal barrelEnd;     // where the barrel ends, from the left
    qreal stockStart;    // where the stock starts
    qreal magazineBend;  // how far the magazine curves forward
    qreal magazineLength;
    bool scope;
    bool bipod;
};

constexpr GunShape kShapes[] = {
    {212, 8, 10, 22, false, false},  // assault rifle: curved magazine
    {176, 40, 0, 26, false, false},  // submachine gun: short, straight magazine, no stock
    {218, 4, 0, 12, true, false},    // sniper rifle: long barrel, scope
    {216, 10, -4, 16, false, true},  // light machine gun: box magazine, bipod
};

QPainterPath Silhouette(const GunShape& shape) {
    QPainterPath gun;
    // Stock and body.
    gun.moveTo(shape.stockStart, 24);
    gun.lineTo(60, 22);
    gun.lineTo(150, 22);
    gun.lineTo(150, 32);
    gun.lineTo(112, 32);
    // Magazine.
    gun.lineTo(112 + shape.magazineBend, 32 + shape.magazineLength);
    gun.lineTo(100 + shape.magazineBend, 32 + shape.magazineLength);
    gun.lineTo(100, 32);
    // Grip.
    gun.lineTo(84, 32);
    gun.lineTo(80, 50);
    gun.lineTo(70, 50);
    gun.lineTo(72, 32);
    gun.lineTo(60, 34);
    gun.lineTo(shape.stockStart, 40);
    gun.closeSubpath();
    // Barrel and front grip.
    gun.addRect(QRectF(150, 24, shape.barrelEnd - 150, 4));
    gun.addRect(QRectF(150, 27, 24, 5));
    if (shape.scope) {
        gun.addRoundedRect(QRectF(84, 12, 50, 7), 3, 3);
        gun.addRect(QRectF(100, 18, 4, 4));
        gun.addRect(QRectF(116, 18, 4, 4));
    } else {
        gun.addRect(QRectF(96, 17, 30, 5));  // carry rail
    }
    if (shape.bipod) {
        QPainterPath legs;
        legs.moveTo(178, 28);
        legs.lineTo(170, 56);
        legs.lineTo(173, 56);
        legs.lineTo(181, 28);
        legs.moveTo(182, 28);
        legs.lineTo(190, 56);
        legs.lineTo(193, 56);
        legs.lineTo(185, 28);
        gun.addPath(legs);
    }
    return gun.simplified();
}

}  // namespace

QPixmap GunPicture(int gun, const QSize& size) {
    const GunShape& shape = kShapes[gun >= 0 && gun < 4 ? gun : 0];
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = qMin(size.width() / 220.0, size.height() / 64.0);
    painter.translate((size.width() - 220 * scale) / 2, (size.height() - 64 * scale) / 2);
    painter.scale(scale, scale);
    QLinearGradient metal(QPointF(0, 12), QPointF(0, 56));
    metal.setColorAt(0.0, QColor(0x9A, 0xA3, 0xB5));
    metal.setColorAt(1.0, QColor(0x5A, 0x62, 0x75));
    painter.setPen(QPen(QColor(0x2B, 0x2F, 0x3A), 1.0));
    painter.setBrush(metal);
    painter.drawPath(Silhouette(shape));
    return picture;
}

}  // namespace ivra::panels
