#include "platform/Http.h"

#include "platform/Digest.h"

// The web build fetches through the browser (WebHttp.cpp); only the tests'
// and the desktop's requests go through libcurl.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

#include <cctype>
#include <map>
#include <mutex>

namespace tw {

namespace {

#ifndef __EMSCRIPTEN__
class CurlRequest;

std::once_flag curlInitOnce;
#endif

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool isHttpUrl(const std::string& url) { return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"); }

#ifndef __EMSCRIPTEN__
// The multi handle and the transfers on it. Requests keep it alive, so a
// request dropped after its CurlHttp still finds the handle it must leave.
struct CurlHttp::Core {
    CURLM* multi = nullptr;
    std::map<CURL*, CurlRequest*> active;

    Core() {
        std::call_once(curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
    }
    ~Core() {
        if (multi) curl_multi_cleanup(multi);
    }
};

namespace {

class CurlRequest final : public BasicHttpRequest {
public:
    CurlRequest(std::shared_ptr<CurlHttp::Core> core, const std::string& url, const HttpLimits& limits)
        : core_(std::move(core)), maxBody_(limits.maxBodyBytes), sha256_(limits.sha256) {
        // Checked here as well as by libcurl's protocol list, so that the
        // reason reads plainly.
        if (!isHttpUrl(url)) {
            fail("only http and https addresses are fetched: " + url);
            return;
        }
        if (!core_->multi) {
            fail("the HTTP client could not start");
            return;
        }
        easy_ = curl_easy_init();
        if (!easy_) {
            fail("the HTTP client could not start a request");
            return;
        }
        errorBuffer_[0] = '\0';
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, "Tarnwell");
        // A link is outside input: anything but http and https (file://
        // above all) would copy something else into the level directory,
        // and a redirect must not open that door either.
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, limits.maxRedirects);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
        // An announced size over the cap is refused before the body comes;
        // a body of unannounced size is counted in onWrite.
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBody_));
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::onWrite);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
#if LIBCURL_VERSION_NUM >= 0x075700
        // A request dropped while its host name is still being looked up
        // (its screen closed, the game quit) leaves the look-up thread to
        // finish alone: otherwise libcurl waits for it, and a resolver that
        // never answers holds the screen change or the quit for seconds.
        curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
#endif

        if (curl_multi_add_handle(core_->multi, easy_) != CURLM_OK) {
            curl_easy_cleanup(easy_);
            easy_ = nullptr;
            fail("the HTTP client could not queue a request");
            return;
        }
        core_->active[easy_] = this;
    }

    ~CurlRequest() override { release(); }

    // Called by poll() when libcurl reports the transfer done.
    void complete(CURLcode result) {
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        status_ = code;
        release();
        if (result != CURLE_OK) {
            if (overCap_) fail("the body is larger than " + std::to_string(maxBody_) + " bytes");
            else fail(errorBuffer_[0] != '\0' ? std::string(errorBuffer_) : std::string(curl_easy_strerror(result)));
        } else if (code < 200 || code > 299) {
            fail("HTTP status " + std::to_string(code));
        } else {
            succeedIfDigestMatches(sha256_, sha256_.empty() ? std::string() : sha256Hex(body_));
        }
    }

private:
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<CurlRequest*>(user);
        const std::size_t n = size * count;
        if (n > self->maxBody_ - self->body_.size()) {
            self->overCap_ = true;
            return 0;  // anything short of n aborts the transfer
        }
        self->body_.append(data, n);
        return n;
    }

    void release() {
        if (!easy_) return;
        curl_multi_remove_handle(core_->multi, easy_);
        core_->active.erase(easy_);
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
    }

    std::shared_ptr<CurlHttp::Core> core_;
    CURL* easy_ = nullptr;
    std::size_t maxBody_;
    std::string sha256_;
    bool overCap_ = false;
    char errorBuffer_[CURL_ERROR_SIZE];
};

}  // namespace

CurlHttp::CurlHttp() : core_(std::make_shared<Core>()) {}

CurlHttp::~CurlHttp() = default;

std::shared_ptr<HttpRequest> CurlHttp::get(const std::string& url, const HttpLimits& limits) {
    return std::make_shared<CurlRequest>(core_, url, limits);
}

void CurlHttp::poll() {
    if (!core_->multi || core_->active.empty()) return;
    int running = 0;
    curl_multi_perform(core_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(core_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = core_->active.find(msg->easy_handle);
        if (it != core_->active.end()) it->second->complete(msg->data.result);
    }
}
#endif  // __EMSCRIPTEN__

namespace {
class FailedRequest final : public BasicHttpRequest {
public:
    FailedRequest() { fail("no network in this run"); }
};
}  // namespace

std::shared_ptr<HttpRequest> OfflineHttp::get(const std::string&, const HttpLimits&) {
    return std::make_shared<FailedRequest>();
}

}  // namespace tw
