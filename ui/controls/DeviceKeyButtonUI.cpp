/*
 * Implements a push button standing for one key or LED on a device picture. It paints from two
 * cached pixmaps with the live light drawn between them. Setters and dynamic skin properties
 * update the state and call Repaint. On a SelectPanelUI parent, Repaint asks the panel to repaint
 * the button's area and the panel calls DrawKey; elsewhere paintEvent calls DrawKey. DrawKey runs
 * PrepareLayers, which rebuilds the layers through BuildLayers only when the LayerKey snapshot
 * differs from the last build. Skin colour changes bump skinGeneration_ so the snapshot differs.
 */
#include "controls/DeviceKeyButtonUI.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <QDynamicPropertyChangeEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "controls/ControlNotify.h"
#include "controls/SelectPanelUI.h"
#include "dui/LanguageResources.h"

namespace ivra::controls {
namespace {

const QColor kLegend(0xD8, 0xDC, 0xE6);
const QColor kLegendDisabled(0x6A, 0x70, 0x80);
const QColor kHover(0x7C, 0x86, 0x9C);
const QColor kSelection(0x3D, 0xA5, 0xFF);
const QColor kKeySetMark(0xFF, 0xB0, 0x3A);

}  // namespace

// Runs the parent setup for the constructor's parent. Later reparenting reaches FollowParent
// through event().
DeviceKeyButtonUI::DeviceKeyButtonUI(QWidget* parent) : QPushButton(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    FollowParent();
}

// Null when there is no parent or the parent is not a SelectPanelUI. Every caller treats null as a
// standalone button.
SelectPanelUI* DeviceKeyButtonUI::Panel() const {
    return qobject_cast<SelectPanelUI*>(parentWidget());
}

void DeviceKeyButtonUI::focusInEvent(QFocusEvent* e) {
    // The panel is told about the new focus key before the repaint, so the dashed focus ring is
    // drawn for this key.
    if (SelectPanelUI* panel = Panel()) panel->SetFocusKey(this);
    Repaint();
    QPushButton::focusInEvent(e);
}

void DeviceKeyButtonUI::focusOutEvent(QFocusEvent* e) {
    // The repaint is needed because hasFocus feeds LayerKey.focus, so the focus ring disappears on
    // the next build.
    Repaint();
    QPushButton::focusOutEvent(e);
}

void DeviceKeyButtonUI::keyPressEvent(QKeyEvent* e) {
    // On a picture the arrow keys move between the keys; Tab leaves it.
    SelectPanelUI* panel = Panel();
    const int key = e->key();
    // An arrow key is accepted even when NeighbourOf returns null, so it never reaches
    // QPushButton's own arrow handling.
    if (panel != nullptr && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (DeviceKeyButtonUI* next = panel->NeighbourOf(this, static_cast<Qt::Key>(key))) {
            next->setFocus(Qt::TabFocusReason);
        }
        e->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Return and Enter act like a mouse click and emit clicked.
        click();
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

// Called from the constructor and from every ParentChange event.
void DeviceKeyButtonUI::FollowParent() {
    // On a panel the button paints nothing itself, so Qt has no background
    // to fill behind it either.
    const bool onPanel = Panel() != nullptr;
    // The attribute is set or cleared to match the current parent. WA_OpaquePaintEvent is only
    // ever cleared here.
    setAttribute(Qt::WA_NoSystemBackground, onPanel);
    if (onPanel) setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The picture is one stop of the focus chain: the panel says which key.
    if (SelectPanelUI* panel = Panel()) panel->AdoptKeyFocus(this);
}

void DeviceKeyButtonUI::Repaint() {
    // The panel draws the button, so its area of the panel is repainted; the
    // areas of one frame's buttons are painted together. (Qt's own repaints
    // of the button, for hover or press, reach the panel as well, since the
    // button is not opaque.)
    if (SelectPanelUI* panel = Panel(); panel != nullptr && isVisible()) {
        // geometry() is in the parent's coordinates, which is what the panel's area expects. A
        // hidden button falls back to its own update().
        panel->UpdateArea(geometry());
    } else {
        update();
    }
}

QColor DeviceKeyButtonUI::SelectionColour() {
    return kSelection;
}

void DeviceKeyButtonUI::SetLightImage(const QString& shape) {
    // The light shape is not part of LayerKey, because it is drawn between the layers at every
    // paint. Changing it never rebuilds the cache.
    lightImage_ = shape;
    Repaint();
}

void DeviceKeyButtonUI::SetKeySetImage(const QString& mark) {
    // A non-empty mark feeds LayerKey.mark in PrepareLayers, unless the mark is hidden.
    keySetImage_ = mark;
    Repaint();
}

void DeviceKeyButtonUI::SetHideKeySetImage(bool hide) {
    if (hideKeySetImage_ == hide) return;
    hideKeySetImage_ = hide;
    Repaint();
}

void DeviceKeyButtonUI::SetLight(bool on, const QColor& colour, int level) {
    // The level is clamped before comparing, so a level of 300 and a level of 255 count as the
    // same value and the second call returns early.
    const int clamped = qBound(0, level, 255);
    if (lightOn_ == on && lightColour_ == colour && lightLevel_ == clamped) return;
    lightOn_ = on;
    lightColour_ = colour;
    lightLevel_ = clamped;
    Repaint();
}

void DeviceKeyButtonUI::SetKeyInfo(const QString& label, const QString& assignment, bool unchanged) {
    keyLabel_ = label;
    // The tooltip's line reads "Key_Set" translated before the name; the
    // accessible name says "assigned" with the name alone.
    const QString lead = dui::LanguageResources::Instance().Text(QStringLiteral("Key_Set"));
    // If the assignment begins with the translated "Key_Set" text, only the rest is kept as the
    // name. The tooltip still shows the full assignment.
    assignment_ = assignment.startsWith(lead) ? assignment.mid(lead.size()) : assignment;
    setToolTip(label + QLatin1Char('\n') + assignment);
    // An unchanged key hides its key-setting mark.
    SetHideKeySetImage(unchanged);
}

void DeviceKeyButtonUI::SetSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    Repaint();
}

bool DeviceKeyButtonUI::LayerKey::operator==(const LayerKey& other) const {
    // Lists every LayerKey field, so each one takes part in the cache check. The ratio is compared
    // exactly.
    return size == other.size && geometry == other.geometry && parentSize == other.parentSize && ratio == other.ratio &&
           enabled == other.enabled && down == other.down && hover == other.hover && focus == other.focus &&
           selected == other.selected && mark == other.mark && skin == other.skin && text == other.text &&
           font == other.font;
}

bool DeviceKeyButtonUI::event(QEvent* e) {
    // A new parent re-runs the panel setup before the base class handles the event.
    if (e->type() == QEvent::ParentChange) FollowParent();
    if (e->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName();
        if (name == "lightimage") {
            SetLightImage(property("lightimage").toString());
        } else if (name == "keysetimage") {
            SetKeySetImage(property("keysetimage").toString());
        } else {
            // Only the three colour properties are re-read. Any other property change still
            // triggers a repaint.
            if (name == "bkcolor" || name == "bordercolor" || name == "textcolor") ReadSkinColours();
            Repaint();
        }
    }
    return QPushButton::event(e);
}

// An invalid QColor means "not set by the skin". Incrementing skinGeneration_ makes the next
// LayerKey differ, so the layers are rebuilt.
void DeviceKeyButtonUI::ReadSkinColours() {
    background_ = PropertyColour("bkcolor", QColor());
    border_ = PropertyColour("bordercolor", QColor());
    textColour_ = PropertyColour("textcolor", QColor());
    ++skinGeneration_;
}

// Returns the fallback when the property is missing or its trimmed text is not a colour QColor can
// parse.
QColor DeviceKeyButtonUI::PropertyColour(const char* name, const QColor& fallback) const {
    const QVariant value = property(name);
    if (!value.isValid()) return fallback;
    const QColor colour(value.toString().trimmed());
    return colour.isValid() ? colour : fallback;
}

// The light's alpha is the level, so level 0 is invisible and 255 fully opaque. For "dot" the
// radius is 45% of the cap's shorter side; a 40×30 cap gives 13.5. Any shape other than "dot" or
// "bar" falls through to the keycap fill.
void DeviceKeyButtonUI::PaintLight(QPainter& painter, const QRectF& cap, qreal radius) const {
    // The level scales the LED's intensity: 0 is dark whatever the colour.
    QColor lit = lightColour_;
    lit.setAlpha(lightLevel_);
    if (lightImage_ == QLatin1String("dot")) {
        const qreal d = qMin(cap.width(), cap.height()) * 0.45;
        QRadialGradient glow(cap.center(), d);
        glow.setColorAt(0.0, lit);
        QColor edge = lit;
        edge.setAlpha(0);
        glow.setColorAt(1.0, edge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(cap.center(), d, d);
        return;
    }
    if (lightImage_ == QLatin1String("bar")) {
        // The bar is at least 3 high, or 14% of the cap height if larger. It is inset 3 from each
        // side and sits 2 above the cap bottom.
        const qreal h = qMax<qreal>(3.0, cap.height() * 0.14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lit);
        painter.drawRoundedRect(QRectF(cap.left() + 3, cap.bottom() - h - 2, cap.width() - 6, h), h / 2, h / 2);
        return;
    }
    // "keycap": the cap itself glows, brightest at its centre.
    const QRectF inner = cap.adjusted(2, 2, -2, -2);
    QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
    QColor top = lit;
    // The top and bottom of the gradient use three quarters of the level, so a level of 200 fades
    // from 150 at the edges to 200 at 55% down.
    top.setAlpha(lightLevel_ * 3 / 4);
    fill.setColorAt(0.0, top);
    fill.setColorAt(0.55, lit);
    fill.setColorAt(1.0, top);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(inner, qMax<qreal>(1.0, radius - 1), qMax<qreal>(1.0, radius - 1));
}

// For a 40×30 button, the cap is 1.5 to 38.5 by 1.5 to 28.5. Insetting gives 4,3 to 36,27, aligned
// as 4,3,32×24, and the final inset yields 5,4,30×22.
QRect DeviceKeyButtonUI::LegendArea() const {
    // Clear of the cap's rounded edge on every side.
    return CapRect().adjusted(2.5, 1.5, -2.5, -1.5).toAlignedRect().adjusted(1, 1, -1, -1);
}

QFont DeviceKeyButtonUI::LegendFont() const {
    return FitLegendFont(font(), text(), LegendArea());
}

// Pixel-sized fonts shrink 1 px per step and point-sized fonts 0.5 pt, never below 6. At 6 the
// loop stops whether or not the text fits. For example, a 9 pt legend that first fits at 7.5 pt is
// tried at 9, 8.5, 8 and 7.5.
QFont DeviceKeyButtonUI::FitLegendFont(const QFont& font, const QString& text, const QRect& area) {
    // A legend that does not fit its cap ("Enter" on a narrow key) is drawn
    // smaller, down to a size still readable, rather than clipped.
    constexpr qreal kSmallest = 6.0;
    QFont fitted = font;
    const bool pixels = fitted.pixelSize() > 0;
    qreal size = pixels ? fitted.pixelSize() : fitted.pointSizeF();
    while (true) {
        const QRectF needed = QFontMetricsF(fitted).boundingRect(QRectF(area), kLegendFlags, text);
        if ((needed.width() <= area.width() && needed.height() <= area.height()) || size <= kSmallest) break;
        size = qMax(kSmallest, size - (pixels ? 1.0 : 0.5));
        if (pixels) {
            fitted.setPixelSize(qRound(size));
        } else {
            fitted.setPointSizeF(size);
        }
    }
    return fitted;
}

QRectF DeviceKeyButtonUI::CapRect() const {
    // The 1.5 inset leaves space between the cap and the widget edge for the dashed focus ring.
    return QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
}

qreal DeviceKeyButtonUI::CapRadius(const QRectF& cap) const {
    // The radius is a fifth of the shorter side, capped at 6. A 37×27 cap gets 5.4.
    return qMin<qreal>(6.0, qMin(cap.width(), cap.height()) / 5.0);
}

void DeviceKeyButtonUI::BuildLayers(const LayerKey& key) {
    ++layerBuilds_;
    // The key is stored first, so the next PrepareLayers finds a match even though the build fills
    // the layers afterwards.
    layerKey_ = key;
    const QSize pixels = (QSizeF(key.size) * key.ratio).toSize();
    under_ = QPixmap(pixels);
    under_.setDevicePixelRatio(key.ratio);
    under_.fill(Qt::transparent);
    over_ = QPixmap(pixels);
    over_.setDevicePixelRatio(key.ratio);
    over_.fill(Qt::transparent);
    const QRectF cap = CapRect();
    const qreal radius = CapRadius(cap);

    auto* panel = qobject_cast<const SelectPanelUI*>(parentWidget());
    {
        QPainter painter(&under_);
        // The panel paints its backdrop for this button's rectangle in parent coordinates into the
        // lower layer.
        if (panel != nullptr) panel->PaintBackdrop(painter, key.geometry);
        painter.setRenderHint(QPainter::Antialiasing);
        if (background_.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(background_);
            painter.drawRoundedRect(cap, radius, radius);
        }
    }
    // Opaque only where the backdrop covers every pixel: then nothing behind
    // the button needs repainting when its light changes.
    bool opaque = panel != nullptr;
    QImage image;
    if (opaque) {
        image = under_.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; opaque && y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) != 255) {
                    opaque = false;
                    break;
                }
            }
        }
    }
    if (opaque) {
        // Without an alpha channel the layer is copied, not blended.
        under_ = QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
        under_.setDevicePixelRatio(key.ratio);
    }
    // The panel reads this through CoversBackdrop to skip its own backdrop under the button.
    coversBackdrop_ = opaque;

    QPainter painter(&over_);
    painter.setRenderHint(QPainter::Antialiasing);
    if (border_.isValid()) {
        painter.setPen(QPen(border_, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cap, radius, radius);
    }
    if (key.down) {
        painter.setPen(Qt::NoPen);
        // Pressed keys get a translucent white wash over the cap.
        painter.setBrush(QColor(255, 255, 255, 40));
        painter.drawRoundedRect(cap, radius, radius);
    }
    if (!key.text.isEmpty()) {
        // A soft shadow keeps the legend readable over a brightly lit cap.
        const QRect area = LegendArea();
        const int flags = kLegendFlags;
        painter.setFont(FitLegendFont(key.font, key.text, area));
        painter.setPen(QColor(0, 0, 0, 150));
        // The shadow is drawn 1 pixel lower first, so the legend is drawn on top of it.
        painter.drawText(area.translated(0, 1), flags, key.text);
        // The skin's text colour wins when it is set. Otherwise the enabled state picks the legend
        // colour.
        painter.setPen(textColour_.isValid() ? textColour_ : (key.enabled ? kLegend : kLegendDisabled));
        painter.drawText(area, flags, key.text);
    }
    if (key.focus) {
        // The keyboard's place on the picture: a ring outside the cap.
        painter.setPen(QPen(kLegend, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // The ring follows the whole widget, inset by half its 1.5 pen width so the stroke stays
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius + 1, radius + 1);
    }
    // Selection takes precedence over hover, so a selected key never shows the hover outline.
    if (key.selected) {
        painter.setPen(QPen(kSelection, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else if (key.hover) {
        painter.setPen(QPen(kHover, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cap, radius, radius);
    }
    if (key.mark) {
        // A changed key carries a small corner mark.
        const qreal size = qMax<qreal>(6.0, qMin(cap.width(), cap.height()) * 0.28);
        QPainterPath corner;
        corner.moveTo(cap.right() - size, cap.top());
        corner.lineTo(cap.right() - radius / 2, cap.top());
        corner.lineTo(cap.right(), cap.top() + radius / 2);
        corner.lineTo(cap.right(), cap.top() + size);
        corner.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kKeySetMark);
        painter.drawPath(corner);
    }
}

// The light's state is deliberately left out of the key, so light changes reuse the cache. The
// parent's size is included, so resizing the panel rebuilds the backdrop layer.
void DeviceKeyButtonUI::PrepareLayers(qreal ratio) {
    LayerKey key;
    key.size = size();
    key.geometry = geometry();
    key.parentSize = parentWidget() != nullptr ? parentWidget()->size() : QSize();
    key.ratio = ratio;
    key.text = text();
    key.font = font();
    key.enabled = isEnabled();
    key.down = isDown();
    // Hover counts only while the button is enabled.
    key.hover = underMouse() && isEnabled();
    key.focus = hasFocus();
    key.selected = selected_;
    key.mark = !hideKeySetImage_ && !keySetImage_.isEmpty();
    key.skin = skinGeneration_;
    // A null layer means nothing has been built yet, so the first paint always builds.
    if (under_.isNull() || !(key == layerKey_)) BuildLayers(key);
}

void DeviceKeyButtonUI::DrawKey(QPainter& painter) {
    ++paints_;
    // The painter's device supplies the ratio, so keys painted by the panel match the panel's
    // surface. The widget's own ratio is used when there is no device.
    PrepareLayers(painter.device() != nullptr ? painter.device()->devicePixelRatioF() : devicePixelRatioF());
    // The drawing order is the lower layer, then the light, then the upper layer, so the legend
    // and marks stay above the glow.
    painter.drawPixmap(0, 0, under_);
    if (lightOn_ && !lightImage_.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF cap = CapRect();
        PaintLight(painter, cap, CapRadius(cap));
        painter.restore();
    }
    painter.drawPixmap(0, 0, over_);
}

void DeviceKeyButtonUI::paintEvent(QPaintEvent*) {
    // On a selection panel the panel draws every key in one pass.
    if (Panel() != nullptr) return;
    QPainter painter(this);
    DrawKey(painter);
}

void DeviceKeyButtonUI::mouseDoubleClickEvent(QMouseEvent* e) {
    // Disabled buttons never get here: Qt keeps input from them.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        setDown(true);
        Repaint();
        NotifyFrom(this, QStringLiteral("dbclick"));
        e->accept();
        return;
    }
    QPushButton::mouseDoubleClickEvent(e);
}

}  // namespace ivra::controls
