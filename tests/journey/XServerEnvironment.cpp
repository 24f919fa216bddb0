/*
 * Starts an Xvfb server on a display it picks itself, with openbox as its window manager. It does
 * this once for the whole test run as a GoogleTest global environment, and stops both afterwards.
 * SetUp starts the server first and starts openbox only if the server came up. On any failure
 * `display` is left empty and the reason is put in `error`. The xcb `connection` opened on the
 * server is shared with the tests and is also used to poll the root window until openbox has
 * claimed the display. TearDown closes that connection, then stops openbox before Xvfb.
 */
#include "XServerEnvironment.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace ivra::journey {
namespace {

// The limit for each wait below: process start, reading the display number, openbox appearing, and
// each stop.
constexpr int kStartMs = 10000;

// Whether a window manager runs: it names its check window on the root.
bool WindowManagerRuns(xcb_connection_t* connection) {
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    // With only_if_exists set to 1, the lookup creates no atom, so XCB_ATOM_NONE comes back while
    // no client has named it yet.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (atom == nullptr) return false;
    const xcb_atom_t check = atom->atom;
    free(atom);
    if (check == XCB_ATOM_NONE) return false;
    // Only the first screen's root is checked, as only screen 0 is configured.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // At most one 32-bit unit is asked for, so a 4-byte value means one window id is present.
    const bool runs = property != nullptr && xcb_get_property_value_length(property) == 4;
    free(property);
    return runs;
}

}  // namespace

XServerEnvironment& XServerEnvironment::Instance() {
    // Owned by GoogleTest once added as an environment.
    static auto* instance = new XServerEnvironment();
    return *instance;
}

void XServerEnvironment::SetUp() {
    // Short-circuit order keeps openbox from starting without a server; an empty display is what
    // tests check for.
    if (!StartServer() || !StartWindowManager()) display.clear();
}

bool XServerEnvironment::StartServer() {
    // Xvfb picks a free display and writes its number to standard output.
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1 makes Xvfb write the chosen display number and a newline to its standard
    // output.
    server_->start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server_->waitForStarted(kStartMs)) {
        error =
            QStringLiteral("Xvfb cannot be started (install xvfb: scripts/install-deps.sh): ") + server_->errorString();
        return false;
    }
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    // Reads until a newline arrives, giving each wait only the time left, e.g. 7000 ms after 3000
    // ms have passed.
    while (!number.contains('\n') && waited.elapsed() < kStartMs) {
        if (!server_->waitForReadyRead(kStartMs - static_cast<int>(waited.elapsed()))) break;
        number += server_->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        error = QStringLiteral("Xvfb named no display: ") + QString::fromUtf8(server_->readAllStandardError());
        return false;
    }
    // Output "5\n" becomes ":5".
    display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    connection = xcb_connect(display.toUtf8().constData(), nullptr);
    // A failed connection is still kept in `connection` and disconnected in TearDown.
    if (xcb_connection_has_error(connection) != 0) {
        error = QStringLiteral("cannot connect to Xvfb on ") + display;
        return false;
    }
    return true;
}

bool XServerEnvironment::StartWindowManager() {
    windowManager_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DISPLAY is set only for openbox, leaving this process's own environment unchanged.
    env.insert(QStringLiteral("DISPLAY"), display);
    windowManager_->setProcessEnvironment(env);
    windowManager_->start(QStringLiteral("openbox"), {});
    if (!windowManager_->waitForStarted(kStartMs)) {
        error = QStringLiteral("openbox cannot be started (install openbox: scripts/install-deps.sh): ") +
                windowManager_->errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!WindowManagerRuns(connection)) {
        // Polls every 20 ms and gives up after the limit or as soon as openbox exits.
        if (waited.elapsed() > kStartMs || windowManager_->state() != QProcess::Running) {
            error = QStringLiteral("openbox did not take the display: ") +
                    QString::fromUtf8(windowManager_->readAllStandardError());
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void XServerEnvironment::TearDown() {
    if (connection != nullptr) xcb_disconnect(connection);
    connection = nullptr;
    // Openbox is stopped before the server it runs on.
    for (std::unique_ptr<QProcess>* process : {&windowManager_, &server_}) {
        // Skips a process never created, since SetUp stopped early, or one that has already
        // exited.
        if (*process == nullptr || (*process)->state() == QProcess::NotRunning) continue;
        (*process)->terminate();
        // If terminate gets no exit within the limit, kill follows, and the second wait collects
        // the process.
        if (!(*process)->waitForFinished(kStartMs)) (*process)->kill();
        (*process)->waitForFinished(kStartMs);
    }
}

}  // namespace ivra::journey
