/*
 * Builds one update request from a catalogue row, posts it through the injected HTTP client and
 * reads the reply. Every failure before a reply arrives yields the same prefilled reply, carrying
 * the current version text and the kNoLinkServer name.
 */
#include "services/UpdateChecker.h"

#include <utility>

#include "base/DebugOutput.h"

namespace ivra {

namespace {
constexpr const char* kUserAgent = "WinHTTP Client/1.0";
}  // namespace

UpdateChecker::UpdateChecker(update::IHttpClient& http, std::string baseUrl, update::HttpLimits limits)
    : http_(http), baseUrl_(std::move(baseUrl)), limits_(limits) {}

update::UpdateItem UpdateChecker::ItemOf(const UpdateItemRow& row) {
    update::UpdateItem item;
    item.versionFormat = row.versionFormat;
    item.appKeyNumber = row.appKeyNumber;
    // The row's version is narrowed to 32 bits here.
    item.currentVersion = static_cast<uint32_t>(row.currentVersion);
    item.brand = row.brand;
    item.modelCode = row.modelCode;
    item.productName = row.productName;
    return item;
}

update::UpdateReply UpdateChecker::Check(const UpdateItemRow& row, const std::atomic<bool>& abort) {
    const update::UpdateItem item = ItemOf(row);
    update::UpdateReply failed;
    failed.currentVersionText = update::VersionText(item.currentVersion, item.Hex());
    failed.name = update::kNoLinkServer;
    // An unset base URL, or an abort already raised, sends nothing.
    if (!Configured() || abort) return failed;

    update::HttpRequest request;
    request.method = "POST";
    request.url = baseUrl_ + "updates";
    request.userAgent = kUserAgent;
    request.body = update::RequestBody(update::BuildAppKey(item), item.currentVersion, item.Hex());
    // The length counts the body's closing zero byte. Each header on a line
    // of its own (an empty line among them would end the headers early).
    request.headers = {"Content-Length: " + std::to_string(request.body.size()),
                       "Content-Type: application/x-www-form-urlencoded", "Accept:application/prs.Norvo.v1+json"};
    // The limits and the abort flag are handed to the client along with the request.
    const update::HttpResult result = http_.Send(request, limits_, abort);
    if (!result.sent) {
        DebugLine("update check: " + request.url + ": " + result.error);
        return failed;
    }
    if (result.body.empty()) {
        // An empty answer keeps the failed reply but clears its name, which sets it apart from a
        // failed exchange.
        failed.name.clear();
        return failed;
    }
    return update::ReadReply(result.body, item.currentVersion, item.Hex());
}

}  // namespace ivra
