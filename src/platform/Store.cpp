#include "platform/Store.h"

#include "platform/Services.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>

namespace tw {

// ---------------------------------------------------------------------------
// MemoryStore

// One key holds one value of one type, so each setter drops the key from the
// other map.
int MemoryStore::getInt(const std::string& key, int fallback) {
    auto it = ints_.find(key);
    return it == ints_.end() ? fallback : it->second;
}

void MemoryStore::setInt(const std::string& key, int value) {
    strings_.erase(key);
    ints_[key] = value;
}

std::string MemoryStore::getString(const std::string& key, const std::string& fallback) {
    auto it = strings_.find(key);
    return it == strings_.end() ? fallback : it->second;
}

void MemoryStore::setString(const std::string& key, const std::string& value) {
    ints_.erase(key);
    strings_[key] = value;
}

// ---------------------------------------------------------------------------
// SqliteStore
//
// Writes since the last flush are held in `pending` and read from there first;
// flush() writes them all in one transaction. That keeps the database free of
// long-held locks between flushes, and a commit that fails (disk full, busy,
// I/O error) leaves every write still pending and visible, ready for the next
// flush, instead of depending on what SQLite rolled back.

namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, std::string>;

enum class OpenResult { ok, damaged, failed };

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// SQLite's lengths are ints; nothing we store comes near the limit.
int byteLength(const std::string& text) {
    return static_cast<int>(text.size());
}

}  // namespace

struct SqliteStore::Impl {
    Impl(std::string p, Log& l) : path(std::move(p)), log(l) {}

    std::string path;
    Log& log;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    std::map<std::string, Value> pending;

    std::string lastError() const {
        return db ? sqlite3_errmsg(db) : "out of memory";
    }

    void close() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
        select = nullptr;
        upsert = nullptr;
        db = nullptr;
    }

    // Runs one statement that needs no parameters. Returns SQLite's code.
    int exec(const char* sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }

    // The first line of quick_check is "ok" when the file is sound.
    int quickCheck(bool* sound) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                *sound = text && std::string(reinterpret_cast<const char*>(text)) == "ok";
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(stmt);
        return rc;
    }

    // Opens `path`, checks it and prepares the statements. Damage means the
    // file is there but is not a sound database of ours; failure means the
    // file could not be reached at all, so setting it aside would not help.
    OpenResult open(std::string* why) {
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        bool sound = true;
        // Each step runs only while the ones before it succeeded. The first
        // statement is the first to read the file, so it is where garbage
        // shows up as SQLITE_NOTADB.
        if (rc == SQLITE_OK) rc = exec("PRAGMA journal_mode=DELETE");
        if (rc == SQLITE_OK) rc = exec("PRAGMA synchronous=FULL");
        if (rc == SQLITE_OK) rc = quickCheck(&sound);
        if (rc == SQLITE_OK && !sound) {
            *why = "integrity check failed";
            close();
            return OpenResult::damaged;
        }
        if (rc == SQLITE_OK) rc = exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value NOT NULL)");
        bool damaged = isDamageCode(rc);
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &select, nullptr);
            if (rc == SQLITE_OK) {
                rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)", -1,
                                        &upsert, nullptr);
            }
            // The file is sound, so a statement that does not compile means
            // its kv table has other columns: the file is not one of ours.
            damaged = (rc & 0xff) == SQLITE_ERROR || isDamageCode(rc);
        }
        if (rc == SQLITE_OK) return OpenResult::ok;

        *why = lastError();
        close();
        return damaged ? OpenResult::damaged : OpenResult::failed;
    }

    // Moves the damaged file, and any journal it left, to the first free
    // "<path>.damaged-N" so nothing of it is ever written over. Returns the
    // new path, or "" when the move failed.
    std::string setAside() {
        static const char* const sidecars[] = {"-journal", "-wal", "-shm"};
        std::string target;
        for (int n = 1;; ++n) {
            target = path + ".damaged-" + std::to_string(n);
            bool taken = pathExists(target);
            for (const char* suffix : sidecars) taken = taken || pathExists(target + suffix);
            if (!taken) break;
        }
        std::error_code ec;
        fs::rename(path, target, ec);
        if (ec) {
            log.line("store: cannot move damaged " + path + " to " + target + ": " + ec.message());
            return "";
        }
        for (const char* suffix : sidecars) {
            if (!pathExists(path + suffix)) continue;
            fs::rename(path + suffix, target + suffix, ec);
            if (ec) log.line("store: cannot move " + path + suffix + " aside: " + ec.message());
        }
        return target;
    }

    // Reads the committed value of `key` into `out`. False when absent.
    bool readCommitted(const std::string& key, Value* out) {
        if (!db) return false;
        sqlite3_bind_text(select, 1, key.data(), byteLength(key), SQLITE_STATIC);
        bool found = false;
        int rc = sqlite3_step(select);
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(select, 0)) {
            case SQLITE_INTEGER: {
                // Only our own 32-bit values count; a wider one written by
                // something else reads as absent rather than truncated.
                std::int64_t v = sqlite3_column_int64(select, 0);
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                    *out = static_cast<int>(v);
                    found = true;
                }
                break;
            }
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                int size = sqlite3_column_bytes(select, 0);
                *out = std::string(text ? text : "", static_cast<std::size_t>(size));
                found = true;
                break;
            }
            default:
                break;
            }
        } else if (rc != SQLITE_DONE) {
            log.line("store: cannot read " + key + " from " + path + ": " + lastError());
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        return found;
    }

    bool read(const std::string& key, Value* out) {
        auto it = pending.find(key);
        if (it != pending.end()) {
            *out = it->second;
            return true;
        }
        return readCommitted(key, out);
    }

    bool write(const std::string& key, const Value& value) {
        sqlite3_bind_text(upsert, 1, key.data(), byteLength(key), SQLITE_STATIC);
        if (const int* number = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert, 2, *number);
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text(upsert, 2, text.data(), byteLength(text), SQLITE_STATIC);
        }
        int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        return rc == SQLITE_DONE;
    }

    bool flush() {
        if (!db) return false;  // kept in memory only; nothing is durable
        if (pending.empty()) return true;
        bool ok = exec("BEGIN IMMEDIATE") == SQLITE_OK;
        for (auto it = pending.begin(); ok && it != pending.end(); ++it) ok = write(it->first, it->second);
        if (ok) ok = exec("COMMIT") == SQLITE_OK;
        if (!ok) {
            log.line("store: cannot save to " + path + ": " + lastError());
            if (!sqlite3_get_autocommit(db)) exec("ROLLBACK");
            return false;
        }
        pending.clear();
        return true;
    }
};

SqliteStore::SqliteStore(std::string path, Log& log) : impl_(std::make_unique<Impl>(std::move(path), log)) {
    Impl& s = *impl_;
    std::error_code ec;
    fs::path parent = fs::path(s.path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);  // a failure shows up in open()

    std::string why;
    OpenResult result = s.open(&why);
    if (result == OpenResult::damaged) {
        setAside_ = s.setAside();
        if (!setAside_.empty()) {
            log.line("store: " + s.path + " is damaged (" + why + "); moved it to " + setAside_ +
                     " and started afresh");
            result = s.open(&why);
        }
    }
    if (result != OpenResult::ok) {
        // The game still runs; the player's progress lasts until it quits.
        log.line("store: cannot use " + s.path + " (" + why + "); keeping values in memory only");
    }
}

SqliteStore::~SqliteStore() {
    impl_->flush();
    impl_->close();
}

int SqliteStore::getInt(const std::string& key, int fallback) {
    Value value;
    if (!impl_->read(key, &value)) return fallback;
    const int* number = std::get_if<int>(&value);
    return number ? *number : fallback;
}

void SqliteStore::setInt(const std::string& key, int value) {
    impl_->pending[key] = value;
}

std::string SqliteStore::getString(const std::string& key, const std::string& fallback) {
    Value value;
    if (!impl_->read(key, &value)) return fallback;
    std::string* text = std::get_if<std::string>(&value);
    return text ? std::move(*text) : fallback;
}

void SqliteStore::setString(const std::string& key, const std::string& value) {
    impl_->pending[key] = value;
}

bool SqliteStore::flush() {
    return impl_->flush();
}

}  // namespace tw
