#pragma once
// The level service for level makers and tests: answers the game's update
// check for a section from a directory of level files and a manifest of their
// versions, and serves the level files at the links it announces.
//
//   DIR/S/versions.txt   one "LEVEL VERSION" pair a line, '#' starts a comment
//   DIR/S/lvS_N.txt      the level documents, served byte for byte
//
// Levels the manifest does not name are announced as version "1", the
// version of every shipped level, so the game leaves them alone.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tw {

/// The parsed manifest of one section: level number (1..30) -> version.
using LevelVersions = std::map<int, std::string>;

/// Reads a manifest's text. On a bad line returns nothing and says which
/// line and why in `error`.
std::optional<LevelVersions> parseVersions(const std::string& text, std::string* error);

/// One element of a section's list: a level, its version, where its body
/// is, and the body's SHA-256 ("" when there is no body to hash).
struct ListedLevel {
    int level = 0;
    std::string version;
    std::string link;
    std::string sha256;
};

/// The check's answer for these elements, slashes in links escaped as JSON
/// allows and as the game's service has always sent them.
std::string levelListAnswer(const std::vector<ListedLevel>& levels);

/// The check's answer for a manifest: every level from 1 to the highest one
/// named, with links below `base` (e.g. "http://127.0.0.1:8080") and no hashes.
std::string levelListAnswer(int section, const LevelVersions& versions, const std::string& base);

/// Section S of a level folder as the service announces it: every level
/// from 1 to the highest one the manifest names (unnamed ones in version
/// "1"), each with the SHA-256 of its file when the file is there and the
/// link `linkOf(level, version)`. Nothing, with the reason in `error`, when
/// the manifest has a bad line. A named level whose file is missing is
/// listed without a hash and reported in `missing`.
using LinkOf = std::function<std::string(int level, const std::string& version)>;
std::optional<std::vector<ListedLevel>> listSection(const std::string& dir, int section, const LinkOf& linkOf,
                                                    std::string* error, std::vector<std::string>* missing = nullptr);

/// Writes a static copy of what the service answers for `dir`, for any web
/// server or CDN: OUT/lists/S.json is section S's list answer, and each
/// level body is copied to OUT/levels/S/lvS_N.vVERSION.txt, so a new
/// version always has a new address and no cache can serve an old body for
/// it. Links are absolute, under `base` (http or https). Bodies are checked
/// as the game checks a download; a bad body, a missing announced file, a
/// version that cannot name a file or a bad manifest stops the export with
/// the reason in `error`, leaving the lists already there as they were.
/// `log` hears one line per file written.
bool exportSite(const std::string& dir, const std::string& out, const std::string& base, std::string* error,
                const std::function<void(const std::string&)>& log = {});

class LevelServiceServer {
public:
    explicit LevelServiceServer(std::string dir);
    ~LevelServiceServer();
    LevelServiceServer(const LevelServiceServer&) = delete;
    LevelServiceServer& operator=(const LevelServiceServer&) = delete;

    /// Binds to `address`:`port`; port 0 picks a free one. Returns the port,
    /// or -1 when the address cannot be bound.
    int bind(const std::string& address, int port);
    /// Serves on this thread until stop(). Call after bind().
    bool run();
    /// Serves on a thread of its own and returns once requests are taken.
    void start();
    /// Stops serving and waits for the thread start() made.
    void stop();

    int port() const { return port_; }
    /// The base address the game should use: "http://ADDR:PORT/".
    std::string baseAddress() const;

    /// Where request lines and problems go; stdout for the tool.
    std::function<void(const std::string&)> log;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string address_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace tw
