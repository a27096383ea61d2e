#pragma once
// The persistent key-value store that holds the player's settings and
// progress. A write is visible to reads at once; flush() makes every write
// so far durable together.

#include <map>
#include <memory>
#include <string>

namespace tw {

class Log;

class Store {
public:
    virtual ~Store() = default;
    /// The stored integer, or `fallback` when the key is absent or holds text.
    virtual int getInt(const std::string& key, int fallback) = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    /// The stored text, or `fallback` when the key is absent or holds an integer.
    virtual std::string getString(const std::string& key, const std::string& fallback) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    /// Makes every write so far durable. Returns false when they are not:
    /// the disk refused, or another program holds the file (waiting()).
    virtual bool flush() = 0;
    /// True while another program holds the file and a flush or the opening
    /// waits for it: the writes so far are kept, and poll() saves them once
    /// the file is free.
    virtual bool waiting() const { return false; }
    /// Called by the App once a frame: a store that waits for its file
    /// tries again, briefly.
    virtual void poll() {}
    /// False when the store meant to keep progress could not be opened, so
    /// nothing written in this run outlasts it. The player is told once.
    virtual bool savesProgress() const { return true; }
    /// True when the saved progress was found damaged in this run and set
    /// aside, so the player starts again. The player is told once.
    virtual bool startedAfresh() const { return false; }
};

/// A store that lives only as long as the object: for tests and tools.
class MemoryStore final : public Store {
public:
    int getInt(const std::string& key, int fallback) override;
    void setInt(const std::string& key, int value) override;
    std::string getString(const std::string& key, const std::string& fallback) override;
    void setString(const std::string& key, const std::string& value) override;
    bool flush() override { ++flushes; return true; }

    int flushes = 0;

private:
    std::map<std::string, int> ints_;
    std::map<std::string, std::string> strings_;
};

/// A store in one SQLite file. Writes are held until flush() commits them in
/// one transaction, synced together with the folder, so a crash or a power
/// cut loses at most the writes since the last flush and never leaves half
/// of them. Another program holding the file (another copy of the game
/// saving) never holds up the caller for more than `kSliceMs`: an open or a
/// flush that meets it keeps every write, and poll() tries again every
/// `kRetryMs` until the file is free. Only the destructor waits, up to
/// `exitWaitMs`, so a clean exit saves what is pending. A file that cannot
/// be read as a database, or anything at its place that is not a regular
/// file (a folder, a FIFO, a link that leads out of its folder or nowhere),
/// is moved aside under a new name, never written over or through; so is a
/// file beside it that SQLite would refuse (a journal that is a folder or a
/// link), and then the store itself is kept.
class SqliteStore final : public Store {
public:
    static constexpr int kSliceMs = 10;
    static constexpr int kRetryMs = 100;
    static constexpr int kExitWaitMs = 5000;

    SqliteStore(std::string path, Log& log, int exitWaitMs = kExitWaitMs);
    ~SqliteStore() override;  // flushes

    int getInt(const std::string& key, int fallback) override;
    void setInt(const std::string& key, int value) override;
    std::string getString(const std::string& key, const std::string& fallback) override;
    void setString(const std::string& key, const std::string& value) override;
    bool flush() override;
    bool waiting() const override;
    void poll() override;
    bool savesProgress() const override;
    bool startedAfresh() const override;

    /// Where a damaged database was moved to, or "" when none was.
    const std::string& setAsidePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tw
