// The journey tests' X server: Xvfb on a free display with openbox as its
// window manager, started once before the first test and ended after the
// last. A test that finds no display reads why in `error`.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <memory>

struct xcb_connection_t;

namespace ivra::journey {

class XServerEnvironment final : public ::testing::Environment {
public:
    static XServerEnvironment& Instance();

    void SetUp() override;
    void TearDown() override;

    QString display;  // ":N"; empty when there is none
    QString error;
    xcb_connection_t* connection = nullptr;  // the tests' own, for grabs

private:
    XServerEnvironment() = default;
    bool StartServer();
    bool StartWindowManager();

    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> windowManager_;
};

}  // namespace ivra::journey
