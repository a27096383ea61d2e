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
    /// Makes every write so far durable. Returns false when the disk refused.
    virtual bool flush() = 0;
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

/// A store in one SQLite file. Writes go into an open transaction that
/// flush() commits with full sync, so a crash loses at most the writes since
/// the last flush and never leaves half of them. A file that cannot be opened
/// or read as a database is moved aside under a new name, never written over.
class SqliteStore final : public Store {
public:
    SqliteStore(std::string path, Log& log);
    ~SqliteStore() override;  // flushes

    int getInt(const std::string& key, int fallback) override;
    void setInt(const std::string& key, int value) override;
    std::string getString(const std::string& key, const std::string& fallback) override;
    void setString(const std::string& key, const std::string& value) override;
    bool flush() override;

    /// Where a damaged database was moved to, or "" when none was.
    const std::string& setAsidePath() const { return setAside_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string setAside_;
};

}  // namespace tw
