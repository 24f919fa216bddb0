// Asks the update service about one update item: the request built from
// the catalogue's update item row, sent through the HTTP client to the base
// URL + "updates", and the reply read. Without a base URL (none is shipped:
// it comes from --update-url or the settings file) no check is made.
#pragma once

#include <atomic>
#include <string>

#include "discovery/DeviceCatalogue.h"
#include "models/update/HttpClient.h"
#include "models/update/UpdateProtocol.h"

namespace ivra {

class UpdateChecker {
public:
    UpdateChecker(update::IHttpClient& http, std::string baseUrl, update::HttpLimits limits = {});

    // Whether a base URL is set.
    bool Configured() const { return !baseUrl_.empty(); }
    const std::string& BaseUrl() const { return baseUrl_; }

    // One check; a failed exchange gives a reply named kNoLinkServer with
    // the status kStatusNoUpdate. Any thread; abortable through `abort`.
    update::UpdateReply Check(const UpdateItemRow& row, const std::atomic<bool>& abort);
    // The row as the protocol reads it.
    static update::UpdateItem ItemOf(const UpdateItemRow& row);

private:
    update::IHttpClient& http_;
    std::string baseUrl_;
    update::HttpLimits limits_;
};

}  // namespace ivra
