// A ring-shaped progress indicator ("CircleProgress"): the control's ellipse
// in the background colour, a pie in the fore colour from the bottom (90
// degrees, turning clockwise) over value / (maximum - minimum) of a full turn,
// and a white inner ellipse 10 pixels inside, which leaves a ring. The value
// is not reduced by the minimum, and a value above the range sweeps more than
// one turn.
//
// Skin attributes: "bkcolor" and "forecolor" (colours). While spinning (an
// activity without a known end, such as an update check) the value runs
// round the ring; only while the ring is shown.
#pragma once

#include <QColor>
#include <QProgressBar>
#include <QTimer>

namespace ivra::controls {

class CircleProgressUI : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(QColor bkcolor READ BackgroundColour WRITE SetBackgroundColour)
    Q_PROPERTY(QColor forecolor READ ForeColour WRITE SetForeColour)
public:
    static constexpr const char* kClassName = "CircleProgress";

    explicit CircleProgressUI(QWidget* parent = nullptr);

    QColor BackgroundColour() const { return background_; }
    void SetBackgroundColour(const QColor& colour);
    QColor ForeColour() const { return fore_; }
    void SetForeColour(const QColor& colour);

    // The sweep in whole degrees for the current value and range.
    int SweepDegrees() const;

    void SetSpinning(bool spinning);
    bool Spinning() const { return spinning_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Step();

    QColor background_{0x2F, 0x34, 0x41};
    QColor fore_{0x3D, 0xA5, 0xFF};
    QTimer spin_;
    bool spinning_ = false;
};

}  // namespace ivra::controls
