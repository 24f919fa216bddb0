#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // No display here: the offscreen platform still delivers input events.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The tests never reach the session bus of the machine they run on (a
    // window's low-battery notice would land on the desktop): tests that
    // need a bus start a private one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ivra-ui-tests-bus");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
