#pragma once
// Sharing a picture of the screen with other apps: the screen is captured
// into a PNG file once the frame has been drawn, and only then can a share
// request point at that file. The receiving app reads the file later, in its
// own process, so it must be complete before the request goes out.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace tw {

/// What the platform's share facility is asked to send.
struct ShareRequest {
    std::string path;      // the file to send, a full path in the private data directory; "" for words only
    std::string mimeType;  // what the file is, e.g. "image/png"
    std::string subject;
    std::string text;
    bool operator==(const ShareRequest&) const = default;
};

class Share {
public:
    /// Hears whether the capture was written completely.
    using Written = std::function<void(bool ok)>;

    virtual ~Share() = default;
    /// Asks for the screen to be captured into the PNG file `path` once the
    /// current frame is drawn; `written` runs when the file is complete (or
    /// could not be written).
    virtual void capture(const std::string& path, Written written) = 0;
    /// Hands a request to the platform's share facility.
    virtual void send(const ShareRequest& request) = 0;
    /// The App calls this once per frame, after the frame is drawn: captures
    /// asked for during the frame are taken now.
    virtual void frameDrawn() = 0;
};

/// Headless sharing: a capture writes a tiny stand-in picture at the end of
/// the frame in which it was asked for, and requests are kept for tests.
class RecordingShare final : public Share {
public:
    void capture(const std::string& path, Written written) override {
        captures.push_back(path);
        pending_.push_back({path, std::move(written)});
    }

    void send(const ShareRequest& request) override {
        requests.push_back(request);
        std::error_code ec;
        fileReadyAtSend.push_back(std::filesystem::exists(request.path, ec) && pending_.empty());
    }

    void frameDrawn() override {
        // Callbacks may ask for new captures; those wait for the next frame.
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& p : due) {
            const bool ok = writeStandIn(p.path);
            if (p.written) p.written(ok);
        }
    }

    /// Captures asked for that are not written yet.
    std::size_t pendingCaptures() const { return pending_.size(); }

    std::vector<std::string> captures;
    std::vector<ShareRequest> requests;
    /// Per request: its file existed and no capture was outstanding when it was sent.
    std::vector<bool> fileReadyAtSend;

private:
    struct Pending {
        std::string path;
        Written written;
    };

    // A valid 1x1 PNG, so whatever reads the file sees a real picture.
    static bool writeStandIn(const std::string& path) {
        static const unsigned char png[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4,
            0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f,
            0x0f, 0x00, 0x02, 0x87, 0x01, 0x80, 0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
            0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png), sizeof png);
        out.close();
        return static_cast<bool>(out);
    }

    std::vector<Pending> pending_;
};

}  // namespace tw
