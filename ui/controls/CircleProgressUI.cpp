/*
 * Paints a progress bar's value as a ring and, while spinning, moves that value round on a timer.
 * The constructor fixes the range at 0 to 100 and hides the text. SetSpinning, showEvent and
 * hideEvent together keep the 40 ms timer running only while spinning is on and the widget is
 * visible. Each tick calls Step, which sets a new value and so repaints.
 */
#include "controls/CircleProgressUI.h"

#include <QPainter>

namespace ivra::controls {
namespace {

constexpr int kInset = 10;
constexpr int kSpinIntervalMs = 40;

}  // namespace

CircleProgressUI::CircleProgressUI(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
    spin_.setInterval(kSpinIntervalMs);
    connect(&spin_, &QTimer::timeout, this, &CircleProgressUI::Step);
}

void CircleProgressUI::SetBackgroundColour(const QColor& colour) {
    background_ = colour;
    update();
}

void CircleProgressUI::SetForeColour(const QColor& colour) {
    fore_ = colour;
    update();
}

int CircleProgressUI::SweepDegrees() const {
    const int range = maximum() - minimum();
    if (range <= 0) return 0;
    // Example: with range 0 to 100, a value of 25 gives 90 degrees. A zero or inverted range gives
    // none.
    return static_cast<int>(static_cast<float>(value()) / static_cast<float>(range) * 360.0F);
}

void CircleProgressUI::SetSpinning(bool spinning) {
    spinning_ = spinning;
    // A hidden widget does not start the timer here; showEvent starts it later from the kept flag.
    if (spinning_ && isVisible()) {
        spin_.start();
    } else {
        spin_.stop();
    }
}

void CircleProgressUI::Step() {
    // A quarter ring turning round: the value grows and starts again.
    const int range = maximum() - minimum();
    // The value advances by range / 20 + 1 and wraps modulo range + 1: with 0 to 100 it goes 0, 6,
    // 12, ..., 96, then 1.
    setValue(range <= 0 ? minimum() : minimum() + (value() - minimum() + range / 20 + 1) % (range + 1));
}

void CircleProgressUI::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    if (spinning_) spin_.start();
}

void CircleProgressUI::hideEvent(QHideEvent* event) {
    QProgressBar::hideEvent(event);
    spin_.stop();
}

void CircleProgressUI::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF outer = rect();
    painter.setBrush(background_);
    painter.drawEllipse(outer);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a
    // degree: the bottom is -90 and clockwise sweeps are negative.
    const int sweep = SweepDegrees();
    if (sweep != 0) {
        painter.setBrush(fore_);
        // A full turn or more fills the whole ellipse instead of a pie.
        if (sweep >= 360) {
            painter.drawEllipse(outer);
        } else {
            painter.drawPie(outer, -90 * 16, -sweep * 16);
        }
    }
    painter.setBrush(Qt::white);
    // The white ellipse, inset 10 pixels on each side, covers the centre and leaves the ring.
    painter.drawEllipse(outer.adjusted(kInset, kInset, -kInset, -kInset));
}

}  // namespace ivra::controls
