/*
 * Walks a widget tree built from a skin and dresses it from the skin's dynamic properties.
 * DecorateSkin visits the root and every descendant widget. Each button goes to DecorateButton,
 * which turns "glyph" into a drawn icon, "bkcolor" into a background style and "preview" into a
 * picture that takes the place of the caption. Each label of role "art" gets a drawn device
 * picture. Key buttons of the device picture are left alone.
 */
#include "controls/SkinDecorator.h"

#include <QAbstractButton>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

#include "controls/DeviceIcons.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/GlyphIcons.h"

namespace ivra::controls {
namespace {

void DecorateButton(QAbstractButton* button, const QString& skinFolder) {
    // Key buttons paint their own faces, so they get none of the icons or styles below.
    if (qobject_cast<DeviceKeyButtonUI*>(button)) return;  // draws itself
    const QString glyph = button->property("glyph").toString();
    if (!glyph.isEmpty()) {
        // The glyph is drawn at the button's icon width, or at 16 pixels when no width is set.
        // Only the "close" glyph gets a different active colour.
        const int size = button->iconSize().width() > 0 ? button->iconSize().width() : 16;
        const QColor active = glyph == QLatin1String("close") ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xE8, 0xEC, 0xF4);
        button->setIcon(GlyphIcon(glyph, size, QColor(0x9A, 0xA3, 0xB5), active));
    }
    // An empty or unparsable "bkcolor" gives an invalid colour, and then no style is set.
    const QColor colour(button->property("bkcolor").toString());
    if (colour.isValid()) {
        button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name(QColor::HexArgb)));
    }
    // The preview comes after the glyph and the background, so a found picture replaces the glyph
    // icon and clears the background style.
    const QString preview = button->property("preview").toString();
    if (!preview.isEmpty()) {
        // The picture's name is taken relative to the skin folder. When the file is absent, the
        // button keeps its caption and style.
        const QString path = QDir(skinFolder).filePath(preview);
        if (QFileInfo::exists(path)) {
            const QSize size = button->minimumSize().isValid() ? button->minimumSize() : QSize(72, 46);
            const QPixmap image = QPixmap(path).scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            button->setStyleSheet(QString());
            button->setIcon(QIcon(image));
            // The icon is 6 pixels smaller than the picture each way, so a 72 x 46 picture shows
            // at 66 x 40.
            button->setIconSize(size - QSize(6, 6));
            // The picture is the caption: the name becomes the tooltip (and
            // so the assistive name), translated with the window's texts.
            button->setProperty("previewText", button->text());
            button->setText(QString());
            button->setToolTip(button->property("previewText").toString());
            // The language key moves from the text to the tooltip, so later translation fills the
            // tooltip and leaves the emptied caption alone.
            const QVariant textKey = button->property("textKey");
            if (textKey.isValid()) {
                button->setProperty("tooltipKey", textKey);
                button->setProperty("textKey", QVariant());
            }
        }
    }
}

// Any name other than the three listed, including an empty one, draws the unknown device.
DeviceGlyph GlyphForArt(const QString& name) {
    if (name == QLatin1String("keyboard")) return DeviceGlyph::kKeyboard;
    if (name == QLatin1String("mouse")) return DeviceGlyph::kMouse;
    if (name == QLatin1String("headset")) return DeviceGlyph::kHeadset;
    return DeviceGlyph::kUnknown;
}

}  // namespace

void DecorateSkin(QWidget* root, const QString& skinFolder) {
    if (root == nullptr) return;
    // The search includes grandchildren, not only direct children. The root is prepended so that a
    // root button or art label is dressed too.
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            DecorateButton(button, skinFolder);
        } else if (auto* label = qobject_cast<QLabel*>(w); label && label->property("role").toString() == "art") {
            // The art is square, sized by the smaller minimum side. When either side is zero, it
            // falls back to 64.
            const int size = qMin(label->minimumWidth(), label->minimumHeight());
            label->setPixmap(DrawDeviceIcon({GlyphForArt(label->property("glyph").toString()), false, false},
                                            size > 0 ? size : 64, label->devicePixelRatioF()));
            label->setAlignment(Qt::AlignCenter);
        }
    }
}

}  // namespace ivra::controls
