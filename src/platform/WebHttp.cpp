#include "platform/WebHttp.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tw {

namespace {

// What the browser has said about one transfer. The fetch callbacks run
// from the browser's event loop, between frames; they only write here, and
// poll() decides what it means.
struct Transfer {
    emscripten_fetch_t* fetch = nullptr;  // null once closed
    HttpLimits limits;
    double startedMs = 0;
    bool ended = false;     // the success or error callback has run
    bool answered = false;  // the status line and headers have arrived
    bool overCap = false;
    long status = 0;
    std::string body;
    std::string failure;  // the browser's reason, when it gave one
    unsigned long long loaded = 0;
    // The slow-transfer window: bytes seen when it started, and when.
    double windowStartMs = 0;
    unsigned long long windowLoaded = 0;
};

Transfer& transferOf(emscripten_fetch_t* fetch) { return *static_cast<Transfer*>(fetch->userData); }

void noteProgress(emscripten_fetch_t* fetch) {
    Transfer& t = transferOf(fetch);
    if (t.ended) return;
    t.answered = t.answered || fetch->readyState >= 2;
    t.loaded = std::max<unsigned long long>(t.loaded, fetch->dataOffset + fetch->numBytes);
    // An announced size over the cap is refused before the body comes, as
    // on the desktop; a body of unannounced size is counted as it arrives.
    if (fetch->totalBytes > t.limits.maxBodyBytes || t.loaded > t.limits.maxBodyBytes) t.overCap = true;
}

void onReadyState(emscripten_fetch_t* fetch) {
    Transfer& t = transferOf(fetch);
    if (!t.ended && fetch->readyState >= 2) t.answered = true;
}

void onSucceeded(emscripten_fetch_t* fetch) {
    Transfer& t = transferOf(fetch);
    if (t.ended) return;
    t.ended = true;
    t.answered = true;
    t.status = fetch->status;
    // The data is freed with the fetch, so the body is copied now.
    if (fetch->numBytes > t.limits.maxBodyBytes) t.overCap = true;
    else if (fetch->data && fetch->numBytes > 0) t.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
}

void onFailed(emscripten_fetch_t* fetch) {
    Transfer& t = transferOf(fetch);
    if (t.ended) return;
    t.ended = true;
    t.status = fetch->status;
    if (fetch->status == 0) {
        // The browser hides why: no network, a refused connection, a bad
        // certificate, or a server that does not allow this page's origin.
        t.failure = "no answer (offline, refused, or not allowed from this page by the server)";
    }
}

// Stops the browser's transfer and frees the fetch. The fetch library of
// this emscripten frees its side without stopping the request, so the
// request is aborted first: otherwise its late answer would be written
// into freed memory.
void closeTransfer(Transfer& t) {
    if (!t.fetch) return;
    if (!t.ended) {
        EM_ASM(
            {
                if (typeof Fetch !== "undefined" && Fetch.xhrs && Fetch.xhrs[$0 - 1]) Fetch.xhrs[$0 - 1].abort();
            },
            t.fetch->id);
        t.ended = true;
    }
    emscripten_fetch_close(t.fetch);
    t.fetch = nullptr;
}

// The browser hashes asynchronously (crypto.subtle), so a digest is started
// when the body is in and picked up by a later poll. Results wait in a table
// of the page's, keyed by a number of ours: a request that goes away first
// drops its entry, and nothing is ever written into freed memory.
EM_JS(void, tw_digest_start, (int id, const char* data, int length), {
    var table = Module.twDigests || (Module.twDigests = {});
    table[id] = null;
    var done = function(hex) { if (id in table) table[id] = hex; };
    if (typeof crypto === "undefined" || !crypto.subtle) { done(""); return; }
    crypto.subtle.digest("SHA-256", HEAPU8.slice(data, data + length)).then(function(buffer) {
        var bytes = new Uint8Array(buffer), hex = "";
        for (var i = 0; i < bytes.length; i++) hex += (bytes[i] < 16 ? "0" : "") + bytes[i].toString(16);
        done(hex);
    }, function() { done(""); });
});

// The finished digest of `id` (and its entry dropped), "" when the browser
// could not hash, or null while it is still at work.
EM_JS(char*, tw_digest_take, (int id), {
    var table = Module.twDigests;
    if (!table || !(id in table) || table[id] === null) return 0;
    var hex = table[id];
    delete table[id];
    return stringToNewUTF8(hex);
});

EM_JS(void, tw_digest_drop, (int id), {
    if (Module.twDigests) delete Module.twDigests[id];
});

int nextDigestId() {
    static int id = 0;
    return ++id;
}

class WebRequest;

}  // namespace

// The requests still waiting for poll() to finish them.
struct WebHttp::Core {
    std::vector<WebRequest*> active;
};

namespace {

class WebRequest final : public BasicHttpRequest {
public:
    WebRequest(std::shared_ptr<WebHttp::Core> core, const std::string& url, const HttpLimits& limits)
        : core_(std::move(core)) {
        if (!isHttpUrl(url)) {
            fail("only http and https addresses are fetched: " + url);
            return;
        }
        transfer_ = std::make_unique<Transfer>();
        Transfer& t = *transfer_;
        t.limits = limits;
        t.startedMs = emscripten_get_now();
        t.windowStartMs = t.startedMs;

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        // Into memory only: nothing is kept in the browser's own cache
        // database, the level files are stored by the game.
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        // poll() ends a late request with a plain reason; the browser's own
        // timeout is the backstop for a hidden page, which gets no frames.
        attr.timeoutMSecs = static_cast<unsigned long>(std::max(limits.totalTimeoutMs, 1L) + 2000);
        attr.userData = &t;
        attr.onsuccess = onSucceeded;
        attr.onerror = onFailed;
        attr.onprogress = noteProgress;
        attr.onreadystatechange = onReadyState;
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
        if (!fetch) {
            transfer_.reset();
            fail("the browser could not start a request");
            return;
        }
        t.fetch = fetch;
        core_->active.push_back(this);
    }

    ~WebRequest() override {
        if (transfer_) closeTransfer(*transfer_);
        if (digestId_) tw_digest_drop(digestId_);
        leave();
    }

    // Called by poll(): takes in what the browser reported and applies the
    // limits. Returns true once the request has finished.
    bool check(double nowMs) {
        if (finished()) return true;
        Transfer& t = *transfer_;
        const HttpLimits& l = t.limits;
        const double elapsed = nowMs - t.startedMs;
        if (t.overCap) {
            end("the body is larger than " + std::to_string(l.maxBodyBytes) + " bytes");
        } else if (t.ended) {
            status_ = t.status;
            if (!t.failure.empty()) end(t.failure);
            else if (t.status < 200 || t.status > 299) end("HTTP status " + std::to_string(t.status));
            else if (l.sha256.empty()) end({});
            else return checkDigest(t);
        } else if (elapsed > static_cast<double>(l.totalTimeoutMs)) {
            end("no complete answer within " + std::to_string(l.totalTimeoutMs) + " ms");
        } else if (!t.answered && elapsed > static_cast<double>(l.connectTimeoutMs)) {
            end("no answer within " + std::to_string(l.connectTimeoutMs) + " ms");
        } else if (nowMs - t.windowStartMs >= static_cast<double>(l.lowSpeedSeconds) * 1000.0) {
            // Slower than the floor over a whole window: the desktop drops
            // such a transfer too.
            const unsigned long long floor =
                static_cast<unsigned long long>(std::max(l.lowSpeedBytesPerSecond, 0L)) *
                static_cast<unsigned long long>(std::max(l.lowSpeedSeconds, 0L));
            if (t.loaded - t.windowLoaded < floor) {
                end("slower than " + std::to_string(l.lowSpeedBytesPerSecond) + " bytes a second for " +
                    std::to_string(l.lowSpeedSeconds) + " s");
            } else {
                t.windowStartMs = nowMs;
                t.windowLoaded = t.loaded;
            }
        }
        return finished();
    }

    // The client is going away: nothing will poll this request again.
    void abandon() {
        if (!finished()) end("the HTTP client was closed");
        core_.reset();
    }

private:
    // Starts the browser's hash of the body, then finishes once it is in.
    bool checkDigest(Transfer& t) {
        if (!digestId_) {
            digestId_ = nextDigestId();
            tw_digest_start(digestId_, t.body.data(), static_cast<int>(t.body.size()));
        }
        char* hex = tw_digest_take(digestId_);
        if (!hex) return false;
        const std::string actual = hex;
        std::free(hex);
        digestId_ = 0;
        const std::string expected = t.limits.sha256;
        closeTransfer(t);
        body_ = std::move(t.body);
        transfer_.reset();
        succeedIfDigestMatches(expected, actual);
        return true;
    }

    // Finishes with success (`why` empty) or failure; frees the transfer.
    void end(const std::string& why) {
        Transfer& t = *transfer_;
        const bool answeredInFull = t.ended && why.empty();
        closeTransfer(t);
        if (answeredInFull) {
            body_ = std::move(t.body);
            succeed();
        } else {
            fail(why);
        }
        transfer_.reset();
    }

    void leave() {
        if (!core_) return;
        auto& a = core_->active;
        a.erase(std::remove(a.begin(), a.end(), this), a.end());
    }

    std::shared_ptr<WebHttp::Core> core_;
    std::unique_ptr<Transfer> transfer_;
    int digestId_ = 0;  // a digest the browser is working on, if any
};

}  // namespace

WebHttp::WebHttp() : core_(std::make_shared<Core>()) {}

WebHttp::~WebHttp() {
    auto active = std::move(core_->active);
    core_->active.clear();
    for (WebRequest* r : active) r->abandon();
}

std::shared_ptr<HttpRequest> WebHttp::get(const std::string& url, const HttpLimits& limits) {
    return std::make_shared<WebRequest>(core_, url, limits);
}

void WebHttp::poll() {
    if (core_->active.empty()) return;
    const double now = emscripten_get_now();
    // A finished request leaves the list; walk a copy.
    auto active = core_->active;
    std::vector<WebRequest*> still;
    for (WebRequest* r : active)
        if (!r->check(now)) still.push_back(r);
    core_->active = std::move(still);
}

}  // namespace tw
