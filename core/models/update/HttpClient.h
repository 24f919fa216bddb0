// The HTTP exchange an update check makes, behind an interface so that the
// protocol and the settings window are tested without a network. The Linux
// implementation is libcurl's (platform/http).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace ivra::update {

struct HttpRequest {
    std::string method;  // "GET" or "POST"; anything else is refused unsent
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent whole (its zero bytes too)
    std::string userAgent;
};

struct HttpLimits {
    std::chrono::milliseconds connect{60000};  // at most this to connect
    std::chrono::milliseconds total{60000};    // at most this for the whole exchange
    size_t maxReplyBytes = 102400;             // the rest of a longer reply is not read
};

struct HttpResult {
    bool sent = false;       // the request reached the server and an answer came
    long httpStatus = 0;     // the answer's status code
    std::string body;        // at most maxReplyBytes
    bool truncated = false;  // the reply was longer
    std::string error;       // why it was not sent (or not answered), for the debug output
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    // Blocks until the exchange ends, a limit is reached, or `abort` is set
    // (checked at least every 100 ms).
    virtual HttpResult Send(const HttpRequest& request, const HttpLimits& limits, const std::atomic<bool>& abort) = 0;
};

}  // namespace ivra::update
