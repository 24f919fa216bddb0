/*
 * Sends one GET or POST through libcurl and returns its status, body and error text. Send checks
 * the request, builds a fresh easy handle with its header list, and drives it through a multi
 * handle in waits of at most kAbortCheckMs, so the caller's abort flag is read even while the
 * server is silent. WriteReply and Progress share one Transfer record: the first keeps the body up
 * to maxReplyBytes, and the second ends the transfer once the flag is set.
 */
#include "http/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace ivra {

namespace {

// The longest the exchange runs without looking at the abort flag.
constexpr int kAbortCheckMs = 100;

// call_once runs the global setup once per process, however many clients are built and from
// whichever threads.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reached by WriteReply and Progress through libcurl's user pointer; it lives on Send's stack, so
// it is valid only during one call.
struct Transfer {
    update::HttpResult* result = nullptr;
    size_t maxBytes = 0;
    const std::atomic<bool>* abort = nullptr;
};

// Keeps what fits under the cap; a longer reply ends the transfer (the
// short count makes libcurl stop reading).
size_t WriteReply(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string& body = transfer->result->body;
    // The min keeps the subtraction from wrapping below zero. With a cap of 10, 7 bytes already
    // kept and a 5-byte chunk, room is 3: three bytes are appended and 3 is returned.
    const size_t room = transfer->maxBytes - std::min(body.size(), transfer->maxBytes);
    if (bytes > room) {
        body.append(data, room);
        transfer->result->truncated = true;
        return room;
    }
    body.append(data, bytes);
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<Transfer*>(user);
    // A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return transfer->abort->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

update::HttpResult Refused(std::string why) {
    update::HttpResult result;
    result.error = std::move(why);
    return result;
}

}  // namespace

CurlHttpClient::CurlHttpClient() {
    InitialiseCurlOnce();
}

update::HttpResult CurlHttpClient::Send(const update::HttpRequest& request, const update::HttpLimits& limits,
                                        const std::atomic<bool>& abort) {
    const bool post = request.method == "POST";
    // Only GET and POST are accepted, and every check runs before any handle is made.
    if (!post && request.method != "GET") return Refused("the method \"" + request.method + "\" is not supported");
    if (request.url.empty()) return Refused("no URL");
    if (!post && !request.body.empty()) return Refused("a GET request carries no body");
    if (abort) return Refused("aborted");

    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) return Refused("the HTTP client could not be set up");

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const std::string& header : request.headers) {
        // curl_slist_append returns the list's head, which after the first append is the pointer
        // already held; releasing before reset keeps reset from freeing the list that grown still
        // heads.
        curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
        if (grown == nullptr) return Refused("out of memory");
        (void)headers.release();
        headers.reset(grown);
    }
    // No "Expect: 100-continue" round trip: the body goes with the headers.
    if (post) {
        curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
        if (grown == nullptr) return Refused("out of memory");
        (void)headers.release();
        headers.reset(grown);
    }

    update::HttpResult result;
    Transfer transfer{&result, limits.maxReplyBytes, &abort};
    // libcurl writes its own message here on failure; it is preferred at the end over the generic
    // curl_easy_strerror text.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 3xx reply comes back with its status for the caller.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    if (post) {
        // Sent whole, with its length: the body holds a zero byte.
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteReply);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    // The multi interface lets each wait end after kAbortCheckMs, so the
    // abort flag is read that often even while the server stays silent.
    if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) return Refused("the HTTP client could not start");
    CURLcode code = CURLE_OK;
    bool done = false;
    bool aborted = false;
    while (!done) {
        int running = 0;
        // perform moves the transfer on without blocking.
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // Every queued message is drained; CURLMSG_DONE carries the transfer's final code.
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                done = true;
            }
        }
        if (done) break;
        if (abort) {
            aborted = true;
            break;
        }
        // Sleeps until the transfer's sockets have activity or kAbortCheckMs passes, whichever
        // comes first.
        if (curl_multi_poll(multi.get(), nullptr, 0, kAbortCheckMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    // Detached before the unique_ptrs free the multi handle and then the easy handle.
    curl_multi_remove_handle(multi.get(), handle);

    long status = 0;
    // The status stays 0 when no status line was received.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = status;
    if (aborted || code == CURLE_ABORTED_BY_CALLBACK) {
        result.sent = false;
        result.error = "aborted";
        return result;
    }
    // An answer came when the server sent a status line; a reply cut at the
    // cap is one too.
    result.sent = status > 0 && (code == CURLE_OK || (code == CURLE_WRITE_ERROR && result.truncated));
    if (!result.sent) {
        result.error = errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(code));
    }
    return result;
}

}  // namespace ivra
