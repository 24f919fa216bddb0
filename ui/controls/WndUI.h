// A control ("Wnd") that keeps a hosted window aligned with its own
// rectangle: after every move, resize, show or hide of the control, the
// hosted widget is moved and sized to cover the control and is shown while
// the control is visible, hidden otherwise. The hosted widget may be a child
// of some other widget of the window (it is placed in its parent's
// coordinates) or a window of its own (placed on the screen, shown without
// taking the focus, and kept in place when the control's window moves).
//
// Nothing is hosted at first; then the control is an empty placeholder. The
// control does not own the hosted widget: deleting it elsewhere is safe.
#pragma once

#include <QPointer>
#include <QWidget>

namespace ivra::controls {

class WndUI : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Wnd";

    explicit WndUI(QWidget* parent = nullptr);

    // Hosts `window` (null to let go of the current one) and aligns it at once.
    void SetHostedWindow(QWidget* window);
    QWidget* HostedWindow() const { return hosted_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Align();
    void WatchWindow();

    QPointer<QWidget> hosted_;
    QPointer<QWidget> watchedWindow_;
};

}  // namespace ivra::controls
