// Where the program's controls are on screen, for tests that drive the real
// window with real input (--test-probe). It answers one line on standard
// output for each line read from standard input:
//
//   rect NAME          -> "NAME X Y W H enabled|disabled": the first shown
//                         widget of that object name (any case) in screen
//                         coordinates, or "NAME none"
//   item COMBO ROW     -> "COMBO X Y W H enabled": the row (its number or its text)
//                         of the combo's open drop-down list, or
//                         "COMBO none"
//   row COMBO ROW      -> "COMBO N": the row's number (-1 when the combo
//                         has no such row)
//   window             -> "window X Y W H NAME": the active window's frame
//                         and object name, or "window none"
//   tip NAME           -> "NAME enabled|disabled TOOLTIP": whether the first
//                         shown widget of that name is usable, and its
//                         tooltip, or "NAME none"
//   focus              -> "focus NAME": the focused widget's object name
//                         ("focus none" without one)
//
// It reads only when a line arrives (a socket notifier on standard input),
// so it costs nothing while no test asks; at the end of the input it stops.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace ivra::gui {

class TestProbe final : public QObject {
    Q_OBJECT
public:
    explicit TestProbe(QObject* parent = nullptr);

    // The answer to one request line (without its line break).
    static QString Answer(const QString& request);

private:
    void ReadRequests();

    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
};

}  // namespace ivra::gui
