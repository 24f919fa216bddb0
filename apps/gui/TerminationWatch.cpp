/*
 * Turns SIGTERM and SIGINT into a call on the UI thread. The handler writes the signal number as
 * one byte to a non-blocking pipe. A socket notifier on the pipe's read end then runs the stored
 * callback from the event loop.
 */
#include "TerminationWatch.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ivra::gui {
namespace {

// The pipe's write end, for the handler (only async-signal-safe calls there).
volatile sig_atomic_t signalWriteEnd = -1;

void OnTerminationSignal(int signal) {
    const int fd = signalWriteEnd;
    if (fd < 0) return;
    const auto byte = static_cast<char>(signal);
    const ssize_t written = ::write(fd, &byte, 1);
    static_cast<void>(written);  // a full pipe already holds a wake-up
}

}  // namespace

TerminationWatch::TerminationWatch(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent), onTerminate_(std::move(onTerminate)) {
    int ends[2];
    // If the pipe cannot be made, the handlers stay unset and notifier_ stays null, so Active()
    // reports false.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = ends[0];
    signalWriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND puts the default action back after the first delivery, so a second signal ends
    // the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatch::OnSignal);
}

TerminationWatch::~TerminationWatch() {
    if (notifier_ == nullptr) return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    const int writeEnd = signalWriteEnd;
    signalWriteEnd = -1;
    ::close(writeEnd);
    ::close(readEnd_);
}

void TerminationWatch::OnSignal() {
    char bytes[16];
    // Draining every queued byte and then disabling the notifier makes the callback run only once.
    while (::read(readEnd_, bytes, sizeof bytes) > 0) {}
    notifier_->setEnabled(false);
    if (onTerminate_) onTerminate_();
}

}  // namespace ivra::gui
