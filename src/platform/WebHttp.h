#pragma once
// Http in the browser: GET requests through emscripten's fetch, under the
// same rules as the desktop's libcurl client. The browser moves transfers
// on by itself; what it reports is only taken in by poll(), so a request
// still changes state only there. The browser verifies TLS and follows
// redirects itself (its own cap, http and https only); the page's own
// origin rules apply, so a level service must allow the page's origin.

#include <memory>
#include <string>

#include "platform/Http.h"

namespace tw {

class WebHttp final : public Http {
public:
    WebHttp();
    ~WebHttp() override;  // aborts what is still in flight
    WebHttp(const WebHttp&) = delete;
    WebHttp& operator=(const WebHttp&) = delete;

    /// Starts a GET of `url`; anything but http and https fails at once.
    std::shared_ptr<HttpRequest> get(const std::string& url, const HttpLimits& limits = {}) override;
    /// Finishes the requests the browser has answered and ends those over
    /// a time limit or the body cap.
    void poll() override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace tw
