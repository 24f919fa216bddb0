/*
 * Checks that a primary SingleInstance listens on a Unix stream socket in a given folder, that
 * other users get no permission bits on it, that it emits RaiseRequested only for a "raise" line,
 * and that it removes the socket file when destroyed. SendOnce plays a second process that
 * connects, writes one message and disconnects.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "shell/SingleInstance.h"

namespace ivra::shell {
namespace {

// Connects to the socket, sends `text` and leaves.
bool SendOnce(const QString& path, const char* text) {
    // The value-initialised address is all zero, so the zero byte after the copied name serves as
    // the path's terminator.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Short-circuiting means connect runs only on a real socket and send only after a connection.
    // The whole text must go out in one call. MSG_NOSIGNAL turns a peer that has gone away into an
    // error rather than SIGPIPE.
    const bool sent = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, text, std::strlen(text), MSG_NOSIGNAL) == static_cast<ssize_t>(std::strlen(text));
    if (fd >= 0) ::close(fd);
    return sent;
}

TEST(SingleInstanceSocketTest, OnlyTheUserReachesItAndOnlyARaiseRequestRaises) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        SingleInstance first(QStringLiteral("socket-test"), folder.path());
        ASSERT_EQ(first.Acquire(), SingleInstance::Role::kPrimary);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(first.SocketPath()).constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        // 077 masks the group and other permission bits; any set bit would let other local users
        // connect.
        EXPECT_EQ(info.st_mode & 077, 0u) << "others may connect";

        QSignalSpy raised(&first, &SingleInstance::RaiseRequested);
        ASSERT_TRUE(SendOnce(first.SocketPath(), "hello\n"));
        ASSERT_TRUE(SendOnce(first.SocketPath(), "raise\n"));
        ASSERT_TRUE(raised.wait(5000));
        // The extra wait gives any late signal time to arrive, so a count of 1 shows that "hello"
        // raised nothing.
        QTest::qWait(50);
        EXPECT_EQ(raised.size(), 1);
    }
    // The primary removes its socket when it ends.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("socket-test.socket"))));
}

}  // namespace
}  // namespace ivra::shell
