// The libcurl client against servers of the test's own on 127.0.0.1: the
// bytes the server sees, a refused connection, a silent server ended by the
// abort flag or the total time-out, a reply over the cap, and a server whose
// certificate nobody vouches for.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LocalHttpServer.h"
#include "TemporaryFolder.h"
#include "http/CurlHttpClient.h"

namespace ivra {
namespace {

using std::chrono::milliseconds;
using testing::LocalHttpServer;

// Each test gets a fresh client, plus an abort flag that is const and stays false, for the calls
// that are not meant to be aborted.
class CurlHttpClientTest : public ::testing::Test {
protected:
    // The last argument 1 makes setenv replace any no_proxy value the environment already holds.
    CurlHttpClientTest() {
        // The servers are local: a proxy from the environment must not
        // stand between.
        ::setenv("no_proxy", "127.0.0.1", 1);
    }

    // The Content-Length header of 23 matches the body: "app_key=NULL&version=0" is 22 characters,
    // plus the zero byte appended after it.
    static update::HttpRequest Post(const std::string& url) {
        update::HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.userAgent = "WinHTTP Client/1.0";
        // The zero byte is appended as a char because a string literal would end at it and never
        // put it in the std::string.
        request.body = std::string("app_key=NULL&version=0") + '\0';
        request.headers = {"Content-Length: 23", "Accept:application/prs.Norvo.v1+json"};
        return request;
    }
    // Connect and total time-outs get the same value; every other limit keeps its default unless a
    // test sets it, as the cap test does.
    static update::HttpLimits Limits(milliseconds total) {
        update::HttpLimits limits;
        limits.connect = total;
        limits.total = total;
        return limits;
    }

    CurlHttpClient http_;
    const std::atomic<bool> never_{false};
};

TEST_F(CurlHttpClientTest, ServerSeesTheRequestLineHeadersAndBodyWithItsZeroByte) {
    LocalHttpServer server(LocalHttpServer::Response(R"({"version":"1"})"));
    // The request line checked below expects the path /api/updates, so BaseUrl() is expected to
    // end in /api/.
    const update::HttpResult result =
        http_.Send(Post(server.BaseUrl() + "updates"), Limits(milliseconds(5000)), never_);
    ASSERT_TRUE(result.sent) << result.error;
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.body, R"({"version":"1"})");
    EXPECT_FALSE(result.truncated);

    const auto requests = server.Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string& seen = requests[0];
    // rfind with start position 0 can only match at the very beginning, so this equals 0 only when
    // the request starts with that line.
    EXPECT_EQ(seen.rfind("POST /api/updates HTTP/1.1\r\n", 0), 0u) << seen;
    EXPECT_NE(seen.find("\r\nUser-Agent: WinHTTP Client/1.0\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\nContent-Length: 23\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\nAccept:application/prs.Norvo.v1+json\r\n"), std::string::npos) << seen;
    // No Expect header may be added, so the body follows the headers at once instead of waiting
    // for a go-ahead from the server.
    EXPECT_EQ(seen.find("Expect:"), std::string::npos) << seen;
    // The blank line that ends the headers is part of the expected tail, so the check fails if the
    // zero byte is dropped or if anything follows it.
    const std::string body = std::string("\r\n\r\napp_key=NULL&version=0") + '\0';
    ASSERT_GE(seen.size(), body.size());
    EXPECT_EQ(seen.substr(seen.size() - body.size()), body);
}

TEST_F(CurlHttpClientTest, RequestsItWillNotSendAreRefusedUnsent) {
    LocalHttpServer server(LocalHttpServer::Response("{}"));
    update::HttpRequest put = Post(server.BaseUrl());
    put.method = "PUT";
    update::HttpRequest getWithBody = Post(server.BaseUrl());
    getWithBody.method = "GET";
    update::HttpRequest file = Post("file:///etc/passwd");
    // Four requests that must be refused before any connection: the PUT method, a GET that carries
    // a body, a file: URL, and an empty URL.
    for (const update::HttpRequest& request : {put, getWithBody, file, Post("")}) {
        const update::HttpResult result = http_.Send(request, Limits(milliseconds(2000)), never_);
        EXPECT_FALSE(result.sent) << request.method << " " << request.url;
        EXPECT_FALSE(result.error.empty()) << request.method << " " << request.url;
    }
    // A zero wait reads what the server has recorded so far; it must have seen no request at all.
    EXPECT_TRUE(server.Requests(1, milliseconds(0)).empty());
}

TEST_F(CurlHttpClientTest, RefusedConnectionIsNotSent) {
    uint16_t port = 0;
    {
        // A port that was free a moment ago and has no listener now.
        LocalHttpServer closed("");
        port = closed.Port();
    }
    const update::HttpResult result = http_.Send(Post("http://127.0.0.1:" + std::to_string(port) + "/api/updates"),
                                                 Limits(milliseconds(2000)), never_);
    EXPECT_FALSE(result.sent);
    EXPECT_FALSE(result.error.empty());
}

TEST_F(CurlHttpClientTest, SilentServerEndsByAbortPromptlyOrByTheTotalTimeOut) {
    {
        LocalHttpServer silent("", LocalHttpServer::Mode::kSilent);
        std::atomic<bool> abort{false};
        // The flag is raised only after the silent server has received the request, so the abort
        // lands in the middle of an exchange, not before the connection.
        std::thread stopper([&] {
            silent.Requests(1);
            abort = true;
        });
        const auto start = std::chrono::steady_clock::now();
        // The 20 s total time-out is far above the 1 s bound checked below, so only the abort flag
        // can end the call in time.
        const update::HttpResult result = http_.Send(Post(silent.BaseUrl()), Limits(milliseconds(20000)), abort);
        const auto took = std::chrono::steady_clock::now() - start;
        stopper.join();
        EXPECT_FALSE(result.sent);
        EXPECT_LT(took, milliseconds(1000)) << "the abort flag ends a silent exchange within its check interval";
    }
    {
        LocalHttpServer silent("", LocalHttpServer::Mode::kSilent);
        const auto start = std::chrono::steady_clock::now();
        const update::HttpResult result = http_.Send(Post(silent.BaseUrl()), Limits(milliseconds(300)), never_);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(result.sent);
        EXPECT_FALSE(result.error.empty());
        // With a 300 ms total time-out, at least 250 ms shows that the time-out ended the call
        // rather than an earlier failure, and under 3000 ms shows it did not stall.
        EXPECT_GE(took, milliseconds(250));
        EXPECT_LT(took, milliseconds(3000));
    }
}

TEST_F(CurlHttpClientTest, ReplyLongerThanTheCapIsCutAndMarked) {
    // A 5000-byte reply against a cap of 1000 set below.
    LocalHttpServer server(LocalHttpServer::Response(std::string(5000, 'a')));
    update::HttpLimits limits = Limits(milliseconds(5000));
    limits.maxReplyBytes = 1000;
    const update::HttpResult result = http_.Send(Post(server.BaseUrl()), limits, never_);
    EXPECT_TRUE(result.sent) << result.error;
    EXPECT_TRUE(result.truncated);
    // Exactly the first 1000 bytes are kept.
    EXPECT_EQ(result.body, std::string(1000, 'a'));
}

// openssl makes a self-signed certificate and serves TLS with it; the
// client must refuse it instead of sending the request.
TEST_F(CurlHttpClientTest, SelfSignedCertificateIsRefused) {
    sim::TemporaryFolder folder("ivra-tls");
    const std::filesystem::path key = folder.Path() / "key.pem";
    const std::filesystem::path certificate = folder.Path() / "cert.pem";
    // The paths are quoted for the shell, and all output is discarded; only the exit status is
    // checked.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                             key.string() + "' -out '" + certificate.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";

    uint16_t port = 0;
    {
        // Same way to get a port that has no listener, this time for s_server to take.
        LocalHttpServer probe("");
        port = probe.Port();
    }
    // openssl s_server with its output on a pipe; it says ACCEPT once it
    // listens.
    int output[2];
    // Both ends close on exec, but the dup2 copies on stdout and stderr do not, so the child keeps
    // only those. Closing the write end in the parent below lets fgets reach end of file if the
    // server exits.
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    const std::string accept = "127.0.0.1:" + std::to_string(port);
    std::vector<std::string> words = {"openssl", "s_server",           "-accept", accept, "-key", key.string(),
                                      "-cert",   certificate.string(), "-www"};
    std::vector<char*> argv;
    // word.data() gives the non-const char* that argv needs; words must stay alive until the spawn
    // has been made.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0);
    FILE* said = ::fdopen(output[0], "r");
    char line[256];
    bool listening = false;
    // Reading stops at the first ACCEPT line, or at end of file if the server exits without
    // listening.
    while (!listening && said != nullptr && std::fgets(line, sizeof line, said) != nullptr) {
        listening = std::string(line).find("ACCEPT") != std::string::npos;
    }
    update::HttpResult result;
    // If the server never listened, result stays default-constructed and the request is never
    // sent.
    if (listening) {
        result = http_.Send(Post("https://127.0.0.1:" + std::to_string(port) + "/api/updates"),
                            Limits(milliseconds(5000)), never_);
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    if (said != nullptr) std::fclose(said);
    ASSERT_TRUE(listening);
    EXPECT_FALSE(result.sent);
    EXPECT_NE(result.error.find("certificate"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace ivra
