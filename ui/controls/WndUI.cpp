#include "controls/WndUI.h"

#include <QEvent>

namespace ivra::controls {

WndUI::WndUI(QWidget* parent) : QWidget(parent) {}

void WndUI::SetHostedWindow(QWidget* window) {
    hosted_ = window;
    if (hosted_ != nullptr && hosted_->isWindow()) hosted_->setAttribute(Qt::WA_ShowWithoutActivating);
    WatchWindow();
    Align();
}

void WndUI::Align() {
    if (hosted_ == nullptr) return;
    // The control's top-left corner in the coordinates the hosted widget is
    // placed in: its parent's, or the screen's for a window of its own.
    const QPoint global = mapToGlobal(QPoint(0, 0));
    const QWidget* parent = hosted_->isWindow() ? nullptr : hosted_->parentWidget();
    const QPoint topLeft = parent != nullptr ? parent->mapFromGlobal(global) : global;
    hosted_->setGeometry(QRect(topLeft, size()));
    hosted_->setVisible(isVisible());
}

// A hosted window of its own does not follow the control's window when that
// is moved; the control watches its window for that while it hosts one.
void WndUI::WatchWindow() {
    QWidget* toWatch = hosted_ != nullptr && hosted_->isWindow() ? window() : nullptr;
    if (toWatch == watchedWindow_) return;
    if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = toWatch;
    if (watchedWindow_ != nullptr && watchedWindow_ != this) watchedWindow_->installEventFilter(this);
}

bool WndUI::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watchedWindow_ && e->type() == QEvent::Move) Align();
    return QWidget::eventFilter(watched, e);
}

void WndUI::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    Align();
}

void WndUI::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    Align();
}

void WndUI::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    Align();
}

void WndUI::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Align();
}

void WndUI::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ParentChange) {
        WatchWindow();
        Align();
    }
}

}  // namespace ivra::controls
