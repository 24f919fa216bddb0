// SIGTERM and SIGINT (the session ending, Ctrl+C in a terminal) end the
// program as the tray menu's Exit does: the device threads stop and the
// window's exit steps run, instead of the process dying in the middle of
// its work. The signal handler only writes a byte to a pipe; the UI thread
// reads it and runs the exit. The handler is one-shot: a second signal
// ends the process at once, should the exit ever hang.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ivra::gui {

class TerminationWatch final : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatch(std::function<void()> onTerminate, QObject* parent = nullptr);
    ~TerminationWatch() override;

    // False when the pipe or the handlers could not be set up (the signals
    // then end the process as before).
    bool Active() const { return notifier_ != nullptr; }

private:
    void OnSignal();

    std::function<void()> onTerminate_;
    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ivra::gui
