#pragma once
// The small services the game uses from the machine, as interfaces with a
// headless implementation each. The real ones live beside them (Store,
// Files) or under sdl/ (Audio, Share, Browser).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tw {

/// Plain diagnostic lines: warnings a player or an operator may need, and
/// debug lines that trace the game's steps for its developers.
class Log {
public:
    virtual ~Log() = default;
    virtual void line(const std::string& text) = 0;
    /// A debug line: written only where debug output is on, so a normal run
    /// keeps the terminal (or the browser's console) to real warnings.
    void debug(const std::string& text) {
        if (showsDebug()) line(text);
    }
    virtual bool showsDebug() const { return false; }
};

/// Writes each line to stderr; debug lines only when asked for.
class StderrLog final : public Log {
public:
    explicit StderrLog(bool debugLines = false) : debug_(debugLines) {}
    void line(const std::string& text) override;
    bool showsDebug() const override { return debug_; }

private:
    bool debug_;
};

/// Keeps every line, debug ones too, so tests can read them.
class MemoryLog final : public Log {
public:
    void line(const std::string& text) override { lines.push_back(text); }
    bool showsDebug() const override { return true; }
    bool contains(const std::string& needle) const;
    std::vector<std::string> lines;
};

/// A uniform integer in [lo, hi).
class Random {
public:
    virtual ~Random() = default;
    virtual int range(int lo, int hi) = 0;
};

class MersenneRandom final : public Random {
public:
    explicit MersenneRandom(std::uint32_t seed = std::random_device{}()) : engine_(seed) {}
    int range(int lo, int hi) override;

private:
    std::mt19937 engine_;
};

/// The wall clock: the time now and how far the player's clocks run
/// ahead of UTC, which together name the day on the player's calendar.
class WallClock {
public:
    virtual ~WallClock() = default;
    /// Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t unixSeconds() = 0;
    /// Minutes the player's clocks run ahead of UTC at `unixSeconds`,
    /// summer time included.
    virtual int utcOffsetMinutes(std::int64_t unixSeconds) = 0;
};

/// The machine's clock and time zone: the C library's on the desktop, the
/// browser's Date on the web page.
class SystemClock final : public WallClock {
public:
    std::int64_t unixSeconds() override;
    int utcOffsetMinutes(std::int64_t unixSeconds) override;
};

/// A clock that stands still where a test sets it.
class FixedClock final : public WallClock {
public:
    explicit FixedClock(std::int64_t at = 0, int offset = 0) : seconds(at), offsetMinutes(offset) {}
    std::int64_t unixSeconds() override { return seconds; }
    int utcOffsetMinutes(std::int64_t) override { return offsetMinutes; }
    std::int64_t seconds;
    int offsetMinutes;
};

/// Sound clips by name and the master volume of all output.
class Audio {
public:
    virtual ~Audio() = default;
    virtual void play(const std::string& clip) = 0;
    virtual void setMasterVolume(float volume) = 0;
};

class RecordingAudio final : public Audio {
public:
    void play(const std::string& clip) override { played.push_back(clip); }
    void setMasterVolume(float v) override { volume = v; }
    std::vector<std::string> played;
    float volume = 1.0f;
};

/// Opens an address in the player's browser.
class Browser {
public:
    virtual ~Browser() = default;
    virtual void open(const std::string& url) = 0;
};

class RecordingBrowser final : public Browser {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

/// The most of a handed file the front-ends read: the files handed in are
/// level documents, and the game takes none bigger (kLevelDocumentCap).
inline constexpr std::size_t kHandedFileCap = std::size_t{1} << 20;

/// A file the player hands the game: dropped on the window, or picked on
/// the page. `error` says why it could not be read; then `text` is empty.
struct HandedFile {
    std::string name;  // without its folders, as messages name it
    std::string text;
    std::string error;
};

/// The level files a maker keeps outside the game: exported where the
/// player finds them (the documents folder, a download), imported from one.
class LevelFiles {
public:
    virtual ~LevelFiles() = default;
    /// Writes `text` out as a file named after `stem` ("tarnwell-level-3"
    /// gives tarnwell-level-3.json); the words telling the player where it
    /// went, or that it could not be written.
    virtual std::string save(const std::string& stem, const std::string& text) = 0;
    /// Asks for a file to import. One at hand comes back at once (the
    /// desktop's newest export, or why there is none); the page's file
    /// picker gives none here and hands its file in later, through
    /// App::handFile.
    virtual std::optional<HandedFile> pick() = 0;
};

/// Keeps what was saved; pick() gives `next` (and forgets it).
class RecordingLevelFiles final : public LevelFiles {
public:
    struct Saved {
        std::string stem, text;
    };
    std::string save(const std::string& stem, const std::string& text) override {
        saved.push_back({stem, text});
        return "Saved " + stem + ".json";
    }
    std::optional<HandedFile> pick() override {
        ++picks;
        std::optional<HandedFile> out;
        out.swap(next);
        return out;
    }
    std::vector<Saved> saved;
    std::optional<HandedFile> next;
    int picks = 0;
};

/// The screen the layout is drawn on, in its own logical units. The
/// front-ends letterbox the 720 x 1280 portrait layout into whatever window
/// they have, so its size does not follow the window's: a text sized from
/// the window's pixels would leave the layout it belongs to.
class Screen {
public:
    virtual ~Screen() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// The system asks for less motion (a page's prefers-reduced-motion);
    /// a desktop has no such wish to read.
    virtual bool prefersReducedMotion() const { return false; }
};

class FixedScreen final : public Screen {
public:
    FixedScreen(int w = 720, int h = 1280, bool lessMotion = false) : w_(w), h_(h), lessMotion_(lessMotion) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    bool prefersReducedMotion() const override { return lessMotion_; }
    void resize(int w, int h) { w_ = w; h_ = h; }

private:
    int w_, h_;
    bool lessMotion_;
};

}  // namespace tw
