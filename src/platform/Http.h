#pragma once
// GET requests that run in the background and are only polled: the App calls
// poll() once per frame, and the code that started a request looks at it
// from its own routine. Answers come from the network, so every request has
// time limits and a body cap, follows only http and https, and verifies TLS
// peers. A request that fails in any way ends with an empty body.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace tw {

/// How long a request may take and how much it may bring back. The defaults
/// suit a phone on a slow network; tests shorten them.
struct HttpLimits {
    long connectTimeoutMs = 10'000;
    /// A request is dropped when it moves fewer than lowSpeedBytesPerSecond
    /// for lowSpeedSeconds on end (libcurl counts the window in seconds).
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 30;
    long totalTimeoutMs = 60'000;
    long maxRedirects = 5;
    /// The largest body accepted, announced or not.
    std::size_t maxBodyBytes = 1u << 20;
    /// When set (64 lowercase hex digits), a body whose SHA-256 differs
    /// fails the request, as a body over the cap does: what arrived is not
    /// what was published.
    std::string sha256;
};

/// One GET in flight or finished. Dropping the last handle cancels it.
class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    /// True once the request has ended, well or badly.
    virtual bool finished() const = 0;
    /// True when it ended with a 2xx status and the whole body.
    virtual bool succeeded() const = 0;
    /// The final HTTP status, 0 when no answer arrived.
    virtual long status() const = 0;
    /// The body's bytes; empty until it succeeded, and for a failed request.
    virtual const std::string& body() const = 0;
    /// The body read as text: the same bytes, for callers that parse it.
    std::string text() const { return body(); }
    /// Why the request failed; "" while running and after success.
    virtual const std::string& error() const = 0;
};

/// The outcome of a request, kept the same way by every client: the
/// client fills in the status and the body as the answer arrives, then ends
/// the request with succeed() or fail().
class BasicHttpRequest : public HttpRequest {
public:
    bool finished() const override { return finished_; }
    bool succeeded() const override { return succeeded_; }
    long status() const override { return status_; }
    const std::string& body() const override { return body_; }
    const std::string& error() const override { return error_; }

protected:
    /// Ends well: `body_` holds the whole answer.
    void succeed() {
        finished_ = true;
        succeeded_ = true;
    }
    /// Ends well if the body has the SHA-256 `expected` asks for (or
    /// `expected` is empty), badly otherwise. `actual` is the body's hash.
    void succeedIfDigestMatches(const std::string& expected, const std::string& actual) {
        if (expected.empty() || actual == expected) succeed();
        else fail("the body's SHA-256 is " + (actual.empty() ? std::string("unknown") : actual) + ", not the announced " + expected);
    }
    /// Ends badly, with no body and a reason.
    void fail(std::string why) {
        finished_ = true;
        succeeded_ = false;
        body_.clear();
        body_.shrink_to_fit();
        error_ = std::move(why);
    }

    std::string body_;
    long status_ = 0;

private:
    std::string error_;
    bool finished_ = false;
    bool succeeded_ = false;
};

/// Starts GET requests. Nothing happens in the background between calls of
/// poll(): that is where the transfers move on and requests finish.
class Http {
public:
    virtual ~Http() = default;
    /// Starts a GET of `url`. The request may already be finished (failed)
    /// when `url` cannot be used at all.
    virtual std::shared_ptr<HttpRequest> get(const std::string& url, const HttpLimits& limits = {}) = 0;
    /// Moves every transfer on without blocking and finishes the ones that ended.
    virtual void poll() = 0;
};

/// True when `url` starts with http:// or https:// (in any case): the only
/// schemes the game fetches.
bool isHttpUrl(const std::string& url);

/// Http for runs without a network (tests, tools): every request ends at
/// once as failed, so nothing leaves the machine by accident.
class OfflineHttp final : public Http {
public:
    std::shared_ptr<HttpRequest> get(const std::string& url, const HttpLimits& limits = {}) override;
    void poll() override {}
};

/// Http over libcurl's multi interface.
class CurlHttp final : public Http {
public:
    CurlHttp();
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    std::shared_ptr<HttpRequest> get(const std::string& url, const HttpLimits& limits = {}) override;
    void poll() override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace tw
