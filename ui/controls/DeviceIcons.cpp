/*
 * Turns a skin image file name into a small record (which device glyph, whether selected, whether
 * synchronised) and paints that record as a square, transparent pixmap built from QPainter shapes
 * rather than loaded artwork. ParseDeviceIconName produces the record. DrawDeviceIcon paints an
 * optional accent disc, picks one Draw* helper for the glyph inside an inset box, then adds the
 * synchronised dot. Each helper derives its pen widths and shapes from the box it is given, so one
 * drawing scales to any icon size. DeviceOptionIcon ties the two steps together for a
 * normal/selected pair of names.
 */
#include "controls/DeviceIcons.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace ivra::controls {
namespace {

const QColor kAccent(0x3D, 0xA5, 0xFF);
const QColor kIdle(0x9A, 0xA3, 0xB5);
const QColor kSynchro(0x3C, 0xD0, 0x8A);

// One row of the prefix table. ParseDeviceIconName walks the rows in order and takes the glyph of
// the first row whose prefix starts the file stem.
struct GlyphPrefix {
    const char* prefix;
    DeviceGlyph glyph;
};

// Longest prefixes first: "hard_mp_device" before anything shorter.
constexpr GlyphPrefix kPrefixes[] = {
    {"hard_mp_device", DeviceGlyph::kHardMousePad}, {"soft_mp_device", DeviceGlyph::kSoftMousePad},
    {"unknow_device", DeviceGlyph::kUnknown},       {"hub_device", DeviceGlyph::kHub},
    {"kb_device", DeviceGlyph::kKeyboard},          {"ms_device", DeviceGlyph::kMouse},
    {"hd_device", DeviceGlyph::kHeadset},
};

// Draws an outlined body through the middle 52% of the box height, two rows of six square keys,
// and a space bar. With a box 100 wide, a key is 9 and the pitch 14.5, so the last column spans
// 82.5 to 91.5 inside the 100-wide body.
void DrawKeyboard(QPainter& p, const QRectF& box, const QColor& ink) {
    const QRectF body(box.left(), box.top() + box.height() * 0.24, box.width(), box.height() * 0.52);
    p.setPen(QPen(ink, box.width() * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, box.width() * 0.08, box.width() * 0.08);
    // Keys are filled shapes, so the outline pen is switched off and the brush carries the ink.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const qreal key = body.width() * 0.09;
    const qreal pitch = body.width() * 0.145;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 6; ++col) {
            p.drawRect(QRectF(body.left() + body.width() * 0.1 + col * pitch,
                              body.top() + body.height() * 0.2 + row * body.height() * 0.24, key, key));
        }
    }
    // The space bar spans the middle 48% of the body width, one key high, placed at 70% of the
    // body height.
    p.drawRoundedRect(
        QRectF(body.left() + body.width() * 0.26, body.top() + body.height() * 0.7, body.width() * 0.48, key), key / 3,
        key / 3);
}

// A corner radius of half the body width rounds the top and bottom ends fully. The horizontal line
// at 40% of the height and the vertical line above it mark the two buttons, and a small filled
// wheel sits on the centre line.
void DrawMouse(QPainter& p, const QRectF& box, const QColor& ink) {
    const QRectF body(box.left() + box.width() * 0.26, box.top() + box.height() * 0.08, box.width() * 0.48,
                      box.height() * 0.84);
    const qreal pen = box.width() * 0.06;
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, body.width() / 2, body.width() / 2);
    const qreal split = body.top() + body.height() * 0.4;
    p.drawLine(QPointF(body.left(), split), QPointF(body.right(), split));
    p.drawLine(QPointF(body.center().x(), body.top()), QPointF(body.center().x(), split));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The wheel is 1.8 pen widths wide and 16% of the body tall, centred on the body's vertical
    // centre line.
    p.drawRoundedRect(
        QRectF(body.center().x() - pen * 0.9, body.top() + body.height() * 0.12, pen * 1.8, body.height() * 0.16), pen,
        pen);
}

// `soft` selects the outline style. Both styles then share the filled charging spot. The pad takes
// the middle 60% of the box height.
void DrawMousePad(QPainter& p, const QRectF& box, const QColor& ink, bool soft) {
    const QRectF pad(box.left(), box.top() + box.height() * 0.2, box.width(), box.height() * 0.6);
    const qreal pen = box.width() * 0.06;
    if (soft) {
        // Cloth: well rounded, with a stitched edge.
        p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(pad, pad.height() * 0.3, pad.height() * 0.3);
        QPen stitch(ink, pen * 0.5, Qt::DashLine, Qt::RoundCap);
        p.setPen(stitch);
        // The stitch is inset by two pen widths on each side. With a box 100 wide the pen is 6, so
        // the dashed line sits 12 inside the outer edge.
        p.drawRoundedRect(pad.adjusted(pen * 2, pen * 2, -pen * 2, -pen * 2), pad.height() * 0.2, pad.height() * 0.2);
    } else {
        // Hard: sharp corners and a sheen.
        p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(pad);
        p.setPen(QPen(ink, pen * 0.6, Qt::SolidLine, Qt::RoundCap));
        // The two diagonal strokes in the right half of the pad form the sheen. Both stay 1.5 pen
        // widths clear of the pad's top and bottom edges.
        p.drawLine(QPointF(pad.left() + pad.width() * 0.55, pad.bottom() - pen * 1.5),
                   QPointF(pad.left() + pad.width() * 0.85, pad.top() + pen * 1.5));
        p.drawLine(QPointF(pad.left() + pad.width() * 0.68, pad.bottom() - pen * 1.5),
                   QPointF(pad.left() + pad.width() * 0.93, pad.top() + pad.height() * 0.35));
    }
    // The charging spot.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The spot is centred a quarter of the way across the pad, with a radius of 1.3 pen widths.
    p.drawEllipse(QPointF(pad.left() + pad.width() * 0.25, pad.center().y()), pen * 1.3, pen * 1.3);
}

// The band rectangle reaches the bottom of the box (0.1 + 0.9 of its height). drawArc takes angles
// in sixteenths of a degree, so 0 to 180*16 draws only the upper half of the ellipse. Each ear cup
// is centred on one side edge of the band, and its top starts 15% of the cup height above the
// band's centre line.
void DrawHeadset(QPainter& p, const QRectF& box, const QColor& ink) {
    const qreal pen = box.width() * 0.07;
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF band(box.left() + box.width() * 0.14, box.top() + box.height() * 0.1, box.width() * 0.72,
                      box.height() * 0.9);
    p.drawArc(band, 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const qreal cupW = box.width() * 0.2;
    const qreal cupH = box.height() * 0.34;
    const qreal cupTop = band.center().y() - cupH * 0.15;
    p.drawRoundedRect(QRectF(band.left() - cupW / 2, cupTop, cupW, cupH), cupW / 3, cupW / 3);
    p.drawRoundedRect(QRectF(band.right() - cupW / 2, cupTop, cupW, cupH), cupW / 3, cupW / 3);
}

// Draws a stem from a root near the bottom up to a fork just below the centre, then three branches
// from the fork. Each branch ends in a dot, and a filled rectangle at the root forms the plug.
void DrawHub(QPainter& p, const QRectF& box, const QColor& ink) {
    const qreal pen = box.width() * 0.06;
    const QPointF root(box.center().x(), box.bottom() - box.height() * 0.12);
    const QPointF fork(box.center().x(), box.center().y() + box.height() * 0.05);
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(root, fork);
    const QPointF ends[] = {{box.left() + box.width() * 0.2, box.top() + box.height() * 0.25},
                            {box.center().x(), box.top() + box.height() * 0.14},
                            {box.right() - box.width() * 0.2, box.top() + box.height() * 0.25}};
    for (const QPointF& end : ends) p.drawLine(fork, end);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (const QPointF& end : ends) p.drawEllipse(end, pen * 1.4, pen * 1.4);
    p.drawRect(QRectF(root.x() - pen * 1.6, root.y() - pen * 0.5, pen * 3.2, pen * 2.2));
}

// The frame is inset 12% on each side. The "?" is drawn bold at 62% of the frame height, with the
// pixel size truncated to a whole number.
void DrawUnknown(QPainter& p, const QRectF& box, const QColor& ink) {
    const qreal pen = box.width() * 0.06;
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF frame =
        box.adjusted(box.width() * 0.12, box.height() * 0.12, -box.width() * 0.12, -box.height() * 0.12);
    p.drawRoundedRect(frame, frame.width() * 0.2, frame.width() * 0.2);
    QFont font;
    font.setBold(true);
    font.setPixelSize(static_cast<int>(frame.height() * 0.62));
    p.setFont(font);
    p.drawText(frame, Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

// Exposes the same accent used for selected icons, so other controls can match it.
QColor DeviceIconAccent() {
    return kAccent;
}

// completeBaseName drops the directory and the last suffix, and lowercasing makes all matching
// case-insensitive. When no prefix matches, the glyph stays kUnknown. For example,
// "ms_device_synchro_selected.png" gives mouse, selected, synchronised.
DeviceIconImage ParseDeviceIconName(const QString& imageName) {
    const QString stem = QFileInfo(imageName).completeBaseName().toLower();
    DeviceIconImage image;
    for (const GlyphPrefix& entry : kPrefixes) {
        if (stem.startsWith(QLatin1String(entry.prefix))) {
            image.glyph = entry.glyph;
            break;
        }
    }
    // Only a trailing "_selected" or "_down" counts as selected. Either word elsewhere in the stem
    // does not.
    image.selected = stem.endsWith(QLatin1String("_selected")) || stem.endsWith(QLatin1String("_down"));
    image.synchro = stem.contains(QLatin1String("_synchro_"));
    return image;
}

// The pixmap is sized in device pixels, and setDevicePixelRatio lets all painting below use
// logical coordinates from 0 to `size`. For example, size 24 at ratio 2 gives a 48×48 pixmap
// painted in 24-unit coordinates.
QPixmap DrawDeviceIcon(const DeviceIconImage& image, int size, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF full(0, 0, size, size);
    if (image.selected) {
        // A soft disc behind the selected device.
        QColor disc = kAccent;
        // The disc uses the accent at alpha 52 of 255, so it stays faint behind the glyph drawn in
        // the full accent.
        disc.setAlpha(52);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        // The disc is inset by 1 so its antialiased edge is not cut off by the pixmap border.
        p.drawEllipse(full.adjusted(1, 1, -1, -1));
    }
    const QColor ink = image.selected ? kAccent : kIdle;
    // The glyph box is inset 18% on every side. At size 24 it runs from 4.32 to 19.68, which makes
    // it 15.36 square.
    const QRectF box = full.adjusted(size * 0.18, size * 0.18, -size * 0.18, -size * 0.18);
    switch (image.glyph) {
        case DeviceGlyph::kKeyboard: DrawKeyboard(p, box, ink); break;
        case DeviceGlyph::kMouse: DrawMouse(p, box, ink); break;
        case DeviceGlyph::kHardMousePad: DrawMousePad(p, box, ink, false); break;
        case DeviceGlyph::kSoftMousePad: DrawMousePad(p, box, ink, true); break;
        case DeviceGlyph::kHeadset: DrawHeadset(p, box, ink); break;
        case DeviceGlyph::kHub: DrawHub(p, box, ink); break;
        case DeviceGlyph::kUnknown: DrawUnknown(p, box, ink); break;
    }
    if (image.synchro) {
        // Synchronised lighting: a green dot in the corner.
        const qreal r = size * 0.11;
        p.setPen(QPen(QColor(0x16, 0x18, 0x1F), r * 0.5));
        p.setBrush(kSynchro);
        p.drawEllipse(QPointF(size - r * 1.6, r * 1.6), r, r);
    }
    return pixmap;
}

// Each name is parsed on its own, and `synchronised` can only add the dot, never remove one a name
// asks for. Both pixmaps are drawn at the default ratio of 1.0.
QIcon DeviceOptionIcon(const QString& normalImage, const QString& selectedImage, int size, bool synchronised) {
    QIcon icon;
    DeviceIconImage normalLook = ParseDeviceIconName(normalImage);
    DeviceIconImage selectedLook = ParseDeviceIconName(selectedImage);
    normalLook.synchro = normalLook.synchro || synchronised;
    selectedLook.synchro = selectedLook.synchro || synchronised;
    const QPixmap normal = DrawDeviceIcon(normalLook, size);
    const QPixmap selected = DrawDeviceIcon(selectedLook, size);
    icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
    icon.addPixmap(selected, QIcon::Normal, QIcon::On);
    // Disabled shows the normal image whether the option is on or off, while Active follows the
    // same on/off split as Normal.
    icon.addPixmap(normal, QIcon::Disabled, QIcon::Off);
    icon.addPixmap(normal, QIcon::Disabled, QIcon::On);
    icon.addPixmap(normal, QIcon::Active, QIcon::Off);
    icon.addPixmap(selected, QIcon::Active, QIcon::On);
    return icon;
}

}  // namespace ivra::controls
