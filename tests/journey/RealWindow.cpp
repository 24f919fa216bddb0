/*
 * Drives the program under test through one shared X server: xdotool supplies real pointer and key
 * input, and GetImage grabs pixels straight from the root window. Start builds a private
 * environment, launches the program with its probe, and waits until the keyboard page is shown and
 * the window has settled. Queries go through Ask as a line protocol on the program's stdin and
 * stdout: a request line out, then the first line back that starts with the expected name. stdout_
 * keeps bytes not yet read between asks, and stderr_ gathers output for failure messages. Every
 * wait is bounded, either by kAnswerMs or by the polling loop in Await.
 */
#include "RealWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <xcb/xcb.h>

#include "XServerEnvironment.h"

namespace ivra::journey {
namespace {

// The bound on one xdotool run, one Ask, process start-up and each step of teardown.
constexpr int kAnswerMs = 5000;

// The test's own environment with DISPLAY pointed at the shared server, used both for xdotool and
// for the program.
QProcessEnvironment DisplayEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), XServer::Display());
    return env;
}

}  // namespace

// ---- The X server ---------------------------------------------------------------

const QString& XServer::Display() {
    return XServerEnvironment::Instance().display;
}

const QString& XServer::Error() {
    return XServerEnvironment::Instance().error;
}

// Returns a null image when there is no connection, the area is empty, no reply comes, or the
// reply is not depth 24 with exactly four bytes a pixel. For example, a 10×5 area must bring 200
// bytes.
QImage XServer::Grab(const QRect& area) {
    xcb_connection_t* connection = XServerEnvironment::Instance().connection;
    if (connection == nullptr || area.isEmpty()) return {};
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_get_image_cookie_t cookie = xcb_get_image(
        connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(area.x()),
        static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()), ~0U);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    if (reply == nullptr) return {};
    QImage image;
    // A 24-bit screen sends 32 bits a pixel, blue first: Qt's RGB32.
    const int length = xcb_get_image_data_length(reply);
    if (reply->depth == 24 && length == area.width() * area.height() * 4) {
        // The QImage only wraps the reply's buffer, so it is copied before the reply is freed
        // below.
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32)
                    .copy();
    }
    free(reply);
    return image;
}

bool XServer::XDoTool(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(DisplayEnvironment());
    tool.start(QStringLiteral("xdotool"), arguments);
    // Succeeds only when xdotool ends within kAnswerMs, normally, with exit code 0.
    return tool.waitForFinished(kAnswerMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// ---- The program ------------------------------------------------------------------

RealWindow::RealWindow() = default;

// Asks a still-running program to end, waits up to kAnswerMs, then kills it and waits once more,
// so no program outlives its RealWindow.
RealWindow::~RealWindow() {
    if (program_.state() != QProcess::NotRunning) {
        program_.terminate();
        if (!program_.waitForFinished(kAnswerMs)) {
            program_.kill();
            program_.waitForFinished(kAnswerMs);
        }
    }
}

::testing::AssertionResult RealWindow::Start(QStringList arguments) {
    if (XServer::Display().isEmpty()) return ::testing::AssertionFailure() << XServer::Error().toStdString();
    if (!scratch_.isValid()) return ::testing::AssertionFailure() << "no scratch folder";
    // The pointer is parked before the window appears, so it does not rest over a control and
    // change what the first grab shows.
    if (auto parked = ParkPointer(); !parked) return parked;
    const QString root = scratch_.path();
    QDir(root).mkpath(QStringLiteral("runtime"));
    // The runtime folder is made owner-only, as XDG runtime directories are expected to be.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = DisplayEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    // Nothing outside the test: no session bus, no accessibility bridge, the
    // program's own language choice.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("IVRA_LANGUAGE"));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    program_.setProcessEnvironment(env);
    // The defaults are added only when the caller has not passed the flag itself; the probe flag
    // is always added, since Ask relies on it.
    if (!arguments.contains(QStringLiteral("--simulate"))) {
        arguments << QStringLiteral("--simulate") << QStringLiteral("keyboard");
    }
    if (!arguments.contains(QStringLiteral("--language"))) {
        arguments << QStringLiteral("--language") << QStringLiteral("1033");
    }
    arguments << QStringLiteral("--test-probe");
    program_.start(QStringLiteral(IVRA_GUI_PATH), arguments);
    if (!program_.waitForStarted(kAnswerMs)) {
        return ::testing::AssertionFailure() << "the program did not start: " << program_.errorString().toStdString();
    }
    if (AwaitShown(QStringLiteral("device_key_light"), std::chrono::seconds(20)).isEmpty()) {
        return ::testing::AssertionFailure() << "the keyboard's page was not shown; the program said:\n"
                                             << Output().toStdString();
    }
    // The window manager frames and places the window, and the program
    // centres it: clicks wait until it is active and has stopped moving.
    QString last;
    // Settled means two reads in a row return the same non-empty active window, so a frame still
    // being placed or centred fails the check.
    const bool settled = Await([&] {
        const QString now = ActiveWindow();
        const bool same = !now.isEmpty() && now == last;
        last = now;
        return same;
    });
    if (!settled) return ::testing::AssertionFailure() << "the window did not become active and stay put";
    return ::testing::AssertionSuccess();
}

QString RealWindow::Ask(const QString& request, const QString& answerStart) {
    if (program_.state() != QProcess::Running) return {};
    // Each request is one line on the program's stdin.
    program_.write(request.toUtf8() + '\n');
    // An answer that came after its request had given up is passed over.
    const QByteArray start = answerStart.toUtf8() + ' ';
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const qsizetype end = stdout_.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = stdout_.left(end);
            // Lines that do not match, such as late answers to requests that gave up or other
            // stdout output, are dropped; bytes after the matched line stay in stdout_ for the
            // next Ask.
            stdout_.remove(0, end + 1);
            if (line.startsWith(start)) return QString::fromUtf8(line);
            continue;
        }
        // The kAnswerMs budget covers the whole Ask, not each read.
        const int left = kAnswerMs - static_cast<int>(waited.elapsed());
        if (left <= 0 || !program_.waitForReadyRead(left)) break;
        stdout_ += program_.readAllStandardOutput();
        // stderr is drained as well, so Output has the debug lines and a full pipe does not stall
        // the program.
        stderr_ += program_.readAllStandardError();
    }
    stderr_ += program_.readAllStandardError();
    return {};
}

QRect RealWindow::ParseRect(const QString& answer, bool* enabled) {
    const QStringList words = answer.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The answer must be "name x y w h state", for example "key_5 10 20 30 40 enabled" gives
    // QRect(10, 20, 30, 40) with enabled true. An empty answer or any other word count gives an
    // empty rect and leaves `enabled` unchanged.
    if (words.size() != 6) return {};
    if (enabled != nullptr) *enabled = words[5] == QLatin1String("enabled");
    return {words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt()};
}

QRect RealWindow::Find(const QString& name) {
    return ParseRect(Ask(QStringLiteral("rect ") + name, name));
}

QRect RealWindow::AwaitShown(const QString& name, std::chrono::milliseconds within) {
    QRect found;
    Await([&] { return !(found = Find(name)).isEmpty(); }, within);
    return found;
}

QRect RealWindow::AwaitUsable(const QString& name, std::chrono::milliseconds within) {
    QRect found;
    bool enabled = false;
    Await(
        [&] {
            found = ParseRect(Ask(QStringLiteral("rect ") + name, name), &enabled);
            return !found.isEmpty() && enabled;
        },
        within);
    // A control that was shown but never became enabled within the time counts as not usable.
    return enabled ? found : QRect();
}

QRect RealWindow::ComboItem(const QString& combo, const QString& row) {
    return ParseRect(Ask(QStringLiteral("item %1 %2").arg(combo, row), combo));
}

QString RealWindow::ActiveWindow() {
    // Drops the "window " prefix; "none" becomes empty.
    const QString answer = Ask(QStringLiteral("window"), QStringLiteral("window")).mid(7);
    return answer == QLatin1String("none") ? QString() : answer;
}

QString RealWindow::FocusName() {
    // Drops the "focus " prefix.
    return Ask(QStringLiteral("focus"), QStringLiteral("focus")).mid(6);
}

::testing::AssertionResult RealWindow::ClickAt(const QPoint& point) {
    // With --sync, xdotool waits until the pointer has arrived before it clicks button 1.
    if (!XServer::XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                           QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")})) {
        return ::testing::AssertionFailure() << "xdotool could not click at " << point.x() << "," << point.y();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealWindow::Click(const QString& name) {
    const QRect place = AwaitUsable(name);
    if (place.isEmpty()) return ::testing::AssertionFailure() << name.toStdString() << " is not shown and enabled";
    return ClickAt(place.center());
}

::testing::AssertionResult RealWindow::ChooseComboItem(const QString& combo, const QString& row) {
    // A click that opened no list (the pointer still held elsewhere) is
    // tried again, a few times.
    // The list is filled once the device's settings are read.
    const bool listed = Await([&] {
        const QString answer = Ask(QStringLiteral("row %1 %2").arg(combo, row), combo);
        // An empty answer gives 0 from toInt, so it is excluded by the emptiness check; a negative
        // row number means the combo does not list that row yet.
        return answer.section(QLatin1Char(' '), 1).toInt() >= 0 && !answer.isEmpty();
    });
    if (!listed) return ::testing::AssertionFailure() << combo.toStdString() << " has no row " << row.toStdString();
    QRect item;
    // Up to three clicks on the combo, each followed by 1.5 s of waiting for the row's place in
    // the open list.
    for (int attempt = 0; attempt < 3 && item.isEmpty(); ++attempt) {
        if (auto clicked = Click(combo); !clicked) return clicked;
        Await([&] { return !(item = ComboItem(combo, row)).isEmpty(); }, std::chrono::milliseconds(1500));
    }
    if (item.isEmpty()) {
        SaveScreen(QStringLiteral("journey-failure.png"));
        return ::testing::AssertionFailure() << combo.toStdString() << "'s list did not open (or has no row "
                                             << row.toStdString() << "); the screen is in journey-failure.png";
    }
    return ClickAt(item.center());
}

::testing::AssertionResult RealWindow::PressKeys(const QStringList& keys) {
    // --clearmodifiers stops modifier keys still held from changing the keys sent.
    if (!XServer::XDoTool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys)) {
        return ::testing::AssertionFailure() << "xdotool could not press " << keys.join(' ').toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealWindow::Type(const QString& text) {
    if (!XServer::XDoTool({QStringLiteral("type"), QStringLiteral("--clearmodifiers"), text})) {
        return ::testing::AssertionFailure() << "xdotool could not type " << text.toStdString();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealWindow::ParkPointer() {
    if (!XServer::XDoTool(
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("0"), QStringLiteral("0")})) {
        return ::testing::AssertionFailure() << "xdotool could not move the pointer";
    }
    return ::testing::AssertionSuccess();
}

QImage RealWindow::Grab(const QString& name) {
    return XServer::Grab(Find(name));
}

bool RealWindow::SaveScreen(const QString& file) {
    // Grabs a fixed 1280×1024 area from the screen's origin.
    return XServer::Grab(QRect(0, 0, 1280, 1024)).save(file);
}

QString RealWindow::DataRoot() const {
    // The folder lies under the XDG_DATA_HOME that Start sets to the scratch folder's "data", so
    // each RealWindow has its own data.
    return scratch_.path() + QStringLiteral("/data/Ivra Wireless Manager 1.0");
}

QString RealWindow::DataFile(const QString& relative) const {
    return DataRoot() + QLatin1Char('/') + relative;
}

QJsonDocument RealWindow::ReadJson(const QString& relative) const {
    QFile file(DataFile(relative));
    // A file that cannot be opened gives a null document, and so does text that is not JSON;
    // callers then read empty objects.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll());
}

std::chrono::milliseconds RealWindow::Terminate() {
    // A program that is not running counts as ended at once.
    if (program_.state() == QProcess::NotRunning) return std::chrono::milliseconds(0);
    QElapsedTimer took;
    took.start();
    ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    // Waits up to 10 s; -1 ms means the signal did not end the program in that time.
    if (!program_.waitForFinished(10000)) return std::chrono::milliseconds(-1);
    return std::chrono::milliseconds(took.elapsed());
}

std::chrono::milliseconds RealWindow::AwaitEnd(std::chrono::milliseconds within) {
    QElapsedTimer took;
    took.start();
    // A program that has already ended gives its elapsed time, close to 0, rather than -1.
    if (program_.state() != QProcess::NotRunning && !program_.waitForFinished(static_cast<int>(within.count()))) {
        return std::chrono::milliseconds(-1);
    }
    return std::chrono::milliseconds(took.elapsed());
}

QString RealWindow::Output() {
    // Collects stderr not yet read before returning everything gathered so far.
    stderr_ += program_.readAllStandardError();
    return QString::fromUtf8(stderr_);
}

bool RealWindow::Await(const std::function<bool()>& condition, std::chrono::milliseconds within) {
    QElapsedTimer waited;
    waited.start();
    // The condition is checked before any sleep, so a condition that already holds returns at
    // once, and it runs at least once even when `within` is zero.
    while (!condition()) {
        if (waited.elapsed() > within.count()) return false;
        // The program acts on its own event loop: give it a moment.
        QThread::msleep(20);
    }
    return true;
}

}  // namespace ivra::journey
