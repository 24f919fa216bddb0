/*
 * Tracks a list row's selected and hot states. Each is mirrored into a dynamic property and the
 * row is restyled, so style sheets can match them. Mouse and key input become notifications sent
 * through NotifyFrom. The parent widget serves as the list: a press clears its other rows'
 * selection, and its "hotimage" and "itemlinecolor" properties decide whether paintEvent adds the
 * hover frame and in what colour.
 */
#include "controls/CloudShareListItemUI.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/ControlNotify.h"
#include "dui/PaintManager.h"

namespace ivra::controls {
CloudShareListItemUI::CloudShareListItemUI(QWidget* parent) : QFrame(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // WA_Hover makes Qt repaint the row and send hover events as the pointer moves in and out.
    setAttribute(Qt::WA_Hover);
}

bool CloudShareListItemUI::Activate() {
    if (!isEnabled() || !isVisible()) return false;
    NotifyFrom(this, QStringLiteral("itemactivate"));
    return true;
}

void CloudShareListItemUI::SetSelected(bool selected) {
    // An unchanged value returns early, so no restyle is triggered.
    if (selected_ == selected) return;
    selected_ = selected;
    setProperty("selected", selected);
    dui::PaintManager::Restyle(this);
}

void CloudShareListItemUI::SetHot(bool hot) {
    if (hot_ == hot) return;
    hot_ = hot;
    setProperty("hot", hot);
    dui::PaintManager::Restyle(this);
}

bool CloudShareListItemUI::ShowsHoverFrame() const {
    const QWidget* list = parentWidget();
    return !selected_ && hot_ && list != nullptr && !list->property("hotimage").toString().isEmpty();
}

QColor CloudShareListItemUI::HoverFrameColour() const {
    const QWidget* list = parentWidget();
    const QVariant line = list != nullptr ? list->property("itemlinecolor") : QVariant();
    // The list's value is used only if it converts to a valid colour; otherwise the palette's
    // highlight colour is used.
    const QColor colour = line.canConvert<QColor>() ? line.value<QColor>() : QColor();
    if (colour.isValid()) return colour;
    return palette().color(QPalette::Highlight);
}

void CloudShareListItemUI::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (!ShowsHoverFrame()) return;
    QPainter painter(this);
    painter.setPen(QPen(HoverFrameColour(), 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel on the right and bottom so the one-pixel outline stays
    // inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CloudShareListItemUI::enterEvent(QEnterEvent* e) {
    if (isEnabled()) SetHot(true);
    QFrame::enterEvent(e);
}

void CloudShareListItemUI::leaveEvent(QEvent* e) {
    // Leaving clears hot even on a disabled row, so a row disabled while hot does not stay hot.
    SetHot(false);
    QFrame::leaveEvent(e);
}

void CloudShareListItemUI::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && isEnabled()) {
        if (QWidget* list = parentWidget()) {
            // Only this type's direct children of the parent are cleared, so rows nested deeper
            // keep their selection.
            for (auto* row : list->findChildren<CloudShareListItemUI*>(Qt::FindDirectChildrenOnly)) {
                if (row != this) row->SetSelected(false);
            }
        }
        SetSelected(true);
        NotifyFrom(this, QStringLiteral("itemclick"));
    }
    // The press is accepted in every case, so it never reaches the parent.
    e->accept();
}

void CloudShareListItemUI::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Activate();
    e->accept();
}

void CloudShareListItemUI::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Activate();
        e->accept();
        return;
    }
    QFrame::keyPressEvent(e);
}

void CloudShareListItemUI::contextMenuEvent(QContextMenuEvent* e) {
    // Without its context menu the row keeps the right click to itself.
    e->accept();
    if (!contextMenu_) return;
    // The pointer's screen x and y travel as the notification's two values.
    NotifyFrom(this, QStringLiteral("menu"), static_cast<quintptr>(e->globalPos().x()), e->globalPos().y());
}

}  // namespace ivra::controls
