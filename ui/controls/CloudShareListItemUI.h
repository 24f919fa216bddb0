// A list row ("CloudShareListItem") that tells when it is activated and
// shows when the pointer is over it.
//
// A press selects it alone among its sibling rows and sends "itemclick"; a
// double click or Return activates it, which sends "itemactivate" while the
// row is enabled and visible; a right click sends "menu" with the pointer's
// screen position while its context menu is enabled, nothing otherwise.
// While the pointer is over an enabled row it is hot; a hot row that is not
// selected draws a one-pixel frame around itself when its list (the parent
// widget) has a "hotimage" set, in the list's "itemlinecolor" (a colour or
// its name; the palette's highlight colour without one).
#pragma once

#include <QFrame>

namespace ivra::controls {

class CloudShareListItemUI : public QFrame {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "CloudShareListItem";

    explicit CloudShareListItemUI(QWidget* parent = nullptr);

    // Activates the row; false, and nothing sent, when it is disabled or hidden.
    bool Activate();

    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected);
    bool IsHot() const { return hot_; }
    bool IsContextMenuEnabled() const { return contextMenu_; }
    void SetContextMenuEnabled(bool enabled) { contextMenu_ = enabled; }

    // Whether the hover frame is drawn now, and its colour.
    bool ShowsHoverFrame() const;
    QColor HoverFrameColour() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void SetHot(bool hot);

    bool selected_ = false;
    bool hot_ = false;
    bool contextMenu_ = true;
};

}  // namespace ivra::controls
