// IHttpClient over libcurl: one self-contained exchange per call (its own
// handle, nothing kept between calls), certificates always verified, the
// proxy taken from the environment as libcurl reads it (https_proxy,
// no_proxy), and the exchange driven in slices of at most 100 ms so that a
// set abort flag ends it promptly.
#pragma once

#include "models/update/HttpClient.h"

namespace ivra {

class CurlHttpClient final : public update::IHttpClient {
public:
    CurlHttpClient();

    update::HttpResult Send(const update::HttpRequest& request, const update::HttpLimits& limits,
                            const std::atomic<bool>& abort) override;
};

}  // namespace ivra
