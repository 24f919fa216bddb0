// The program's real window for journey tests: an X server of the test's own
// (Xvfb) with a window manager (openbox), the program started on it (xcb)
// with a simulated keyboard and private data, config and runtime folders,
// real pointer and key input (xdotool), and grabs of what the X server shows.
// The program answers where its controls are (--test-probe); every wait is
// for a condition and bounded.
//
// A journey reads like what a user does:
//
//     RealWindow window;
//     ASSERT_TRUE(window.Start());
//     ASSERT_TRUE(window.Click("deng_Op_tab"));
//     const QImage picture = window.Grab("device_key_light");
//     EXPECT_TRUE(window.ProfileFile("keyboard", "...").exists());
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

namespace ivra::journey {

// One X server with a window manager for the whole test program; started
// by the first RealWindow, ended when the program ends.
class XServer {
public:
    // The display (":N"); empty when the server could not be started, with
    // the reason in Error().
    static const QString& Display();
    static const QString& Error();
    // The shown pixels of a screen rectangle.
    static QImage Grab(const QRect& area);
    // Runs xdotool with the arguments; false when it failed.
    static bool XDoTool(const QStringList& arguments);
};

class RealWindow {
public:
    RealWindow();
    ~RealWindow();
    RealWindow(const RealWindow&) = delete;
    RealWindow& operator=(const RealWindow&) = delete;

    // Starts the program (English, a simulated keyboard unless `arguments`
    // name devices) with the pointer parked in the screen's corner, and
    // waits until the keyboard's page is shown.
    ::testing::AssertionResult Start(QStringList arguments = {});

    // Where a shown control is on screen; empty when it is not shown.
    QRect Find(const QString& name);
    // Waits until the control is shown; its place, empty when it did not
    // come within the time.
    QRect AwaitShown(const QString& name, std::chrono::milliseconds within = std::chrono::seconds(10));
    // Waits until the control is shown and enabled (a page is disabled
    // while its device synchronises); its place, empty when it did not
    // become usable within the time.
    QRect AwaitUsable(const QString& name, std::chrono::milliseconds within = std::chrono::seconds(10));
    // A row (its number or text) of the combo's open drop-down list; empty
    // when none is open.
    QRect ComboItem(const QString& combo, const QString& row);
    // The active window's frame and name ("X Y W H NAME"); empty when no
    // window of the program is active.
    QString ActiveWindow();
    // The focused control's name.
    QString FocusName();

    // A real click in the middle of the control (the pointer moves there)
    // once it is shown and enabled.
    ::testing::AssertionResult Click(const QString& name);
    ::testing::AssertionResult ClickAt(const QPoint& point);
    // Opens the combo's list and clicks its row.
    ::testing::AssertionResult ChooseComboItem(const QString& combo, const QString& row);
    // Keys typed into the focused window ("Tab", "Return", "ctrl+a").
    ::testing::AssertionResult PressKeys(const QStringList& keys);
    ::testing::AssertionResult Type(const QString& text);
    // The pointer to the screen's top left corner, away from the window.
    ::testing::AssertionResult ParkPointer();

    // What the screen shows of the control now.
    QImage Grab(const QString& name);
    // The whole screen as a PNG (for a failing test's message).
    static bool SaveScreen(const QString& file);

    // The user's data root ("…/Ivra Wireless Manager 1.0") and a file of it.
    QString DataRoot() const;
    QString DataFile(const QString& relative) const;
    // A JSON file of the data root; null when it cannot be read.
    QJsonDocument ReadJson(const QString& relative) const;

    // Asks the program to end with SIGTERM and waits (bounded) until it has;
    // how long it took, or -1 ms when it did not end.
    std::chrono::milliseconds Terminate();
    // Waits (bounded) until the program has ended by itself; how long that
    // took from the call, or -1 ms when it did not end.
    std::chrono::milliseconds AwaitEnd(std::chrono::milliseconds within = std::chrono::seconds(10));
    // The program's output so far (debug lines on stderr), for messages.
    QString Output();
    QProcess& Process() { return program_; }

    // Waits until `condition` holds, asking again when the program has had
    // time to act; false when it did not within the time.
    static bool Await(const std::function<bool()>& condition,
                      std::chrono::milliseconds within = std::chrono::seconds(10));

private:
    // The program's answer to a request: the line that starts with
    // `answerStart`; empty when none came within the time.
    QString Ask(const QString& request, const QString& answerStart);
    static QRect ParseRect(const QString& answer, bool* enabled = nullptr);

    QTemporaryDir scratch_;
    QProcess program_;
    QByteArray stdout_;
    QByteArray stderr_;
};

}  // namespace ivra::journey
