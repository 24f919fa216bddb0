// One item's check through a recording HTTP client: the request exactly as
// it leaves, the reply read, and the failure marker when nothing came back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "services/UpdateChecker.h"

namespace ivra {
namespace {

// HTTP client that records each request and the limits it was given, then returns a canned answer.
// It ignores the abort flag, so any abort handling seen in the tests is the checker's.
class RecordingHttpClient final : public update::IHttpClient {
public:
    update::HttpResult Send(const update::HttpRequest& request, const update::HttpLimits& limits,
                            const std::atomic<bool>&) override {
        requests.push_back(request);
        seenLimits = limits;
        return answer;
    }
    std::vector<update::HttpRequest> requests;
    update::HttpLimits seenLimits;
    update::HttpResult answer;
};

// A sent reply gets status 200 and an unsent one status 0.
update::HttpResult Answer(bool sent, std::string body, std::string error = {}) {
    update::HttpResult result;
    result.sent = sent;
    result.httpStatus = sent ? 200 : 0;
    result.body = std::move(body);
    result.error = std::move(error);
    return result;
}

// Item row with version 0x0105, whose fields make up the app_key expected below.
const UpdateItemRow kQr3{1, 1, 0x0105, "NORVO", "TB80R3DX", "QR3", "QR3", ""};

TEST(UpdateCheckerTest, SendsThePostRequestByteForByte) {
    RecordingHttpClient http;
    http.answer = Answer(true, R"({"version":"0106","path":"https://example.org/qr3"})");
    update::HttpLimits limits;
    limits.connect = std::chrono::milliseconds(250);
    // The base URL ends in a slash, and the request is expected at that base plus "updates".
    UpdateChecker checker(http, "https://updates.example.org/api/", limits);
    const std::atomic<bool> abort{false};
    const update::UpdateReply reply = checker.Check(kQr3, abort);

    ASSERT_EQ(http.requests.size(), 1u);
    const update::HttpRequest& request = http.requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://updates.example.org/api/updates");
    EXPECT_EQ(request.userAgent, "WinHTTP Client/1.0");
    // Version 0x0105 is sent as the digits 105. The text is 42 characters, and the trailing NUL
    // makes 43 bytes, matching the Content-Length header.
    const std::string body = std::string("app_key=NORVO_1_TB80R3DX_QR3_1&version=105") + '\0';
    EXPECT_EQ(request.body, body);
    const std::vector<std::string> headers = {"Content-Length: 43", "Content-Type: application/x-www-form-urlencoded",
                                              "Accept:application/prs.Norvo.v1+json"};
    EXPECT_EQ(request.headers, headers);
    // The limits given to the checker reach the client unchanged.
    EXPECT_EQ(http.seenLimits.connect, std::chrono::milliseconds(250));

    EXPECT_EQ(reply.status, update::kStatusUpdateAvailable);
    // Versions are shown as V plus four hex digits, so the reply's "0106" becomes V0106.
    EXPECT_EQ(reply.currentVersionText, "V0105");
    EXPECT_EQ(reply.latestVersionText, "V0106");
    EXPECT_EQ(reply.downloadUrl, "https://example.org/qr3");
}

TEST(UpdateCheckerTest, FailuresLeaveTheMarkerOrAnEmptyName) {
    RecordingHttpClient http;
    UpdateChecker checker(http, "http://127.0.0.1:1/api/");
    const std::atomic<bool> abort{false};

    http.answer = Answer(false, {}, "refused");
    update::UpdateReply reply = checker.Check(kQr3, abort);
    // When nothing was sent, the name carries the no-link marker, yet the current version is still
    // reported.
    EXPECT_EQ(reply.name, update::kNoLinkServer);
    EXPECT_EQ(reply.status, update::kStatusNoUpdate);
    EXPECT_EQ(reply.currentVersionText, "V0105");

    http.answer = Answer(true, {});
    reply = checker.Check(kQr3, abort);
    // A sent reply with an empty body is a different failure: the name is empty instead of the
    // marker.
    EXPECT_EQ(reply.name, "");
    EXPECT_EQ(reply.status, update::kStatusNoUpdate);

    const std::atomic<bool> aborted{true};
    // Clearing the log lets the last assertion cover only the aborted and unconfigured checks.
    http.requests.clear();
    EXPECT_EQ(checker.Check(kQr3, aborted).name, update::kNoLinkServer);
    // An empty base URL leaves the checker unconfigured.
    UpdateChecker unconfigured(http, "");
    EXPECT_FALSE(unconfigured.Configured());
    EXPECT_EQ(unconfigured.Check(kQr3, abort).name, update::kNoLinkServer);
    EXPECT_TRUE(http.requests.empty()) << "neither an aborted nor an unconfigured check sends anything";
}

}  // namespace
}  // namespace ivra
