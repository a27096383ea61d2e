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

namespace tw {

/// The parsed manifest of one section: level number (1..30) -> version.
using LevelVersions = std::map<int, std::string>;

/// Reads a manifest's text. On a bad line returns nothing and says which
/// line and why in `error`.
std::optional<LevelVersions> parseVersions(const std::string& text, std::string* error);

/// The check's answer for a manifest: every level from 1 to the highest one
/// named, with links below `base` (e.g. "http://127.0.0.1:8080"), slashes
/// escaped as JSON allows.
std::string levelListAnswer(int section, const LevelVersions& versions, const std::string& base);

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
