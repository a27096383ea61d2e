#include "platform/Store.h"

#include "platform/Services.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>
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
// The file's values are read once, when it opens, into `committed`; writes
// since the last flush are held in `pending` and read from there first, and
// flush() writes them all in one transaction. That keeps the database free
// of long-held locks between flushes, a read never waits for the file, and a
// commit that fails (disk full, busy, I/O error) leaves every write still
// pending and visible, ready for the next flush, instead of depending on
// what SQLite rolled back.
//
// Another copy of the game, or any program, may hold the file: for a moment
// (opening it, committing its own win) or for long. The frame's thread never
// waits for it longer than kSliceMs: an open or a commit that still comes
// back busy keeps every write and is tried again from poll(), every
// kRetryMs, until it goes through. Giving up would leave this copy without a
// store, and its wins would be gone when it quits; waiting would freeze the
// screen. Only the destructor, at a clean exit, waits longer.
//
// Durability: the rollback journal with synchronous=EXTRA. In that mode the
// commit is the journal's unlink, and EXTRA syncs the folder after it, so a
// flushed win survives a power cut. WAL would need its shared-memory file,
// which the web build's file system cannot give, and would add two files
// beside the one that players' machines already hold.

namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, std::string>;

enum class OpenResult { ok, damaged, failed };

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isBusyCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Codes that say the place cannot take a write at all (a read-only folder
// or file system), as opposed to a write that failed this time.
bool isUnwritableCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
           primary == SQLITE_AUTH;
}

const char* const kSidecars[] = {"-journal", "-wal", "-shm"};

// What stands at `path` that SQLite cannot be given, or "" when the place
// is free or holds a regular file. For the store itself (`linkToFile`) a
// link is followed only to a regular file in the same folder: writing
// through it anywhere else would put the player's data (and SQLite's
// journal) outside the data folder. The files SQLite keeps beside the store
// it opens without following links, and it refuses the whole store when one
// is anything but a regular file, however sound the store itself is: there
// no link will do.
std::string placeProblem(const std::string& path, bool linkToFile) {
    std::error_code ec;
    switch (fs::symlink_status(path, ec).type()) {
    case fs::file_type::none:
    case fs::file_type::not_found:
    case fs::file_type::regular:
        return "";
    case fs::file_type::directory:
        return "it is a folder";
    case fs::file_type::symlink: {
        if (!linkToFile) return "it is a link";
        fs::file_status target = fs::status(path, ec);
        if (!fs::exists(target)) return "it is a link to nothing";
        if (!fs::is_regular_file(target)) return "it is a link to something other than a file";
        fs::path folder = fs::path(path).parent_path();
        if (folder.empty()) folder = ".";
        if (fs::canonical(path, ec).parent_path() != fs::canonical(folder, ec)) return "it is a link out of its folder";
        return "";
    }
    default:
        return "it is not a regular file";
    }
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
    using Clock = std::chrono::steady_clock;

    Impl(std::string p, Log& l, int wait) : path(std::move(p)), log(l), exitWaitMs(wait) {}

    std::string path;
    Log& log;
    int exitWaitMs;
    sqlite3* db = nullptr;
    // Open for reading only: the place refuses writes (a read-only folder).
    bool readOnly = false;
    sqlite3_stmt* upsert = nullptr;
    std::map<std::string, Value> committed;
    std::map<std::string, Value> pending;
    // Another program held the file at the last try to open it, or a flush
    // is owed that met it holding the file: poll() tries again.
    bool openBusy = false;
    bool flushOwed = false;
    bool saidBusy = false;  // this wait for the file is in the log already
    Clock::time_point nextTry{};
    std::string setAsideTo;  // where a damaged store went, "" when none did

    std::string lastError() const {
        return db ? sqlite3_errmsg(db) : "out of memory";
    }

    void close() {
        sqlite3_finalize(upsert);
        sqlite3_close(db);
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

    // Reads every value of ours into `committed`. Only our own 32-bit
    // integers and texts count; anything else written by another program
    // (a wider number, a real, a blob) reads as absent rather than altered.
    int loadCommitted() {
        committed.clear();
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &stmt, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            std::string name(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
            switch (sqlite3_column_type(stmt, 1)) {
            case SQLITE_INTEGER: {
                std::int64_t v = sqlite3_column_int64(stmt, 1);
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                    committed[name] = static_cast<int>(v);
                break;
            }
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
                committed[name] = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
                break;
            }
            default:
                break;
            }
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // Opens `path`, checks it, reads it and prepares the writes, waiting
    // up to `waitMs` at each step for another program's lock. Damage
    // means the file is there but is not a sound database of ours; failure
    // means the file could not be reached at all (or not now: busy), so
    // setting it aside would not help. Sets `*rc` to the code that ended
    // the attempt.
    OpenResult open(int waitMs, std::string* why, int* code) {
        int& rc = *code;
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        bool sound = true;
        if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, waitMs);
        // Each step runs only while the ones before it succeeded. The first
        // statement is the first to read the file, so it is where garbage
        // shows up as SQLITE_NOTADB.
        if (rc == SQLITE_OK) rc = exec("PRAGMA journal_mode=DELETE");
        if (rc == SQLITE_OK) rc = exec("PRAGMA synchronous=EXTRA");
        if (rc == SQLITE_OK) rc = quickCheck(&sound);
        if (rc == SQLITE_OK && !sound) {
            *why = "integrity check failed";
            close();
            return OpenResult::damaged;
        }
        if (rc == SQLITE_OK) rc = exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value NOT NULL)");
        bool damaged = isDamageCode(rc);
        if (rc == SQLITE_OK) {
            rc = loadCommitted();
            if (rc == SQLITE_OK) {
                rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)", -1,
                                        &upsert, nullptr);
            }
            // The file is sound, so a statement that does not compile means
            // its kv table has other columns: the file is not one of ours.
            damaged = (rc & 0xff) == SQLITE_ERROR || isDamageCode(rc);
        }
        if (rc == SQLITE_OK) {
            int refused = probeWrite();
            readOnly = refused != SQLITE_OK;
            if (readOnly) *why = sqlite3_errstr(refused);
            return OpenResult::ok;
        }

        *why = lastError();
        close();
        return damaged ? OpenResult::damaged : OpenResult::failed;
    }

    // A folder or file system that only reads would refuse every flush
    // later on; a write rolled back at once finds that out now. Anything
    // but such a refusal (busy, disk full) is left for the flushes to meet.
    // Returns the refusal's code, or SQLITE_OK.
    int probeWrite() {
        int rc = exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            rc = exec("CREATE TABLE write_probe (x)");
            exec("ROLLBACK");
        }
        return isUnwritableCode(rc) ? rc : SQLITE_OK;
    }

    // The first "<base>.damaged-N" that is free, and free of SQLite's
    // companions too when `withCompanions`.
    static std::string freeName(const std::string& base, bool withCompanions) {
        for (int n = 1;; ++n) {
            std::string target = base + ".damaged-" + std::to_string(n);
            bool taken = pathExists(target);
            for (const char* suffix : kSidecars) taken = taken || (withCompanions && pathExists(target + suffix));
            if (!taken) return target;
        }
    }

    // Moves each file beside the store that SQLite would refuse (a folder,
    // a FIFO, a link) to a free name beside it, so the store it sits next
    // to opens with the player's progress. Nothing is deleted: renaming a
    // folder keeps its contents and renaming a link leaves its target alone.
    void setAsideCompanions() {
        for (const char* suffix : kSidecars) {
            const std::string companion = path + suffix;
            const std::string why = placeProblem(companion, false);
            if (why.empty()) continue;
            const std::string target = freeName(companion, false);
            std::error_code ec;
            fs::rename(companion, target, ec);
            if (ec) log.line("store: cannot move " + companion + " aside (" + why + "): " + ec.message());
            else log.line("store: " + companion + " cannot serve the store (" + why + "); moved it to " + target);
        }
    }

    // Moves the damaged file, and any journal it left, to the first free
    // "<path>.damaged-N" so nothing of it is ever written over. Returns the
    // new path, or "" when the move failed.
    std::string setAside() {
        const std::string target = freeName(path, true);
        std::error_code ec;
        fs::rename(path, target, ec);
        if (ec) {
            log.line("store: cannot move damaged " + path + " to " + target + ": " + ec.message());
            return "";
        }
        for (const char* suffix : kSidecars) {
            if (!pathExists(path + suffix)) continue;
            fs::rename(path + suffix, target + suffix, ec);
            if (ec) log.line("store: cannot move " + path + suffix + " aside: " + ec.message());
        }
        return target;
    }

    // One line in the log for each wait for the file, however many tries.
    void sayBusy(const std::string& what) {
        if (saidBusy) return;
        saidBusy = true;
        log.line("store: " + path + " is held by another program; " + what);
    }

    // One try at opening the store, moving aside whatever cannot hold it.
    // The file held by another program leaves openBusy set for poll().
    void tryOpen(int waitMs) {
        // A bad file beside a sound store costs only itself. Whatever stands
        // in the store's own place is moved aside whole.
        setAsideCompanions();
        std::string why = placeProblem(path, true);
        int rc = SQLITE_OK;
        OpenResult result = why.empty() ? open(waitMs, &why, &rc) : OpenResult::damaged;
        if (result == OpenResult::damaged) {
            setAsideTo = setAside();
            if (!setAsideTo.empty()) {
                log.line("store: " + path + " is damaged (" + why + "); moved it to " + setAsideTo +
                         " and started afresh");
                result = open(waitMs, &why, &rc);
            }
        }
        openBusy = result == OpenResult::failed && isBusyCode(rc);
        if (openBusy) {
            sayBusy("opening it once it is free, keeping values in memory until then");
            return;
        }
        saidBusy = false;
        if (result != OpenResult::ok) {
            // The game still runs; the player's progress lasts until it quits.
            log.line("store: cannot use " + path + " (" + why + "); keeping values in memory only");
        } else if (readOnly) {
            log.line("store: cannot write to " + path + " (" + why + "); reading it, keeping new values in memory only");
        }
    }

    bool read(const std::string& key, Value* out) const {
        auto it = pending.find(key);
        if (it != pending.end()) {
            *out = it->second;
            return true;
        }
        it = committed.find(key);
        if (it == committed.end()) return false;
        *out = it->second;
        return true;
    }

    int write(const std::string& key, const Value& value) {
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
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // One transaction with every pending write; rolled back unless it
    // committed. Returns SQLite's code and leaves its message in `why`.
    int commitPending(std::string* why) {
        int rc = exec("BEGIN IMMEDIATE");
        for (auto it = pending.begin(); rc == SQLITE_OK && it != pending.end(); ++it) rc = write(it->first, it->second);
        if (rc == SQLITE_OK) rc = exec("COMMIT");
        if (rc != SQLITE_OK) {
            *why = lastError();
            if (!sqlite3_get_autocommit(db)) exec("ROLLBACK");
        }
        return rc;
    }

    // One try at making every write so far durable, opening the store
    // first when it waits to be opened, waiting up to `waitMs` for another
    // program's lock. A file still held leaves the flush owed, for poll().
    bool flush(int waitMs) {
        if (!db && openBusy) tryOpen(waitMs);
        if (!db) {
            flushOwed = openBusy;
            return false;  // kept in memory only, or until the file is free
        }
        if (readOnly) return false;
        if (pending.empty()) {
            flushOwed = false;
            return true;
        }
        std::string why;
        sqlite3_busy_timeout(db, waitMs);
        const int rc = commitPending(&why);
        flushOwed = isBusyCode(rc);
        if (rc == SQLITE_OK) {
            saidBusy = false;
            for (auto& [key, value] : pending) committed[key] = std::move(value);
            pending.clear();
            return true;
        }
        if (flushOwed) sayBusy("saving once it is free");
        else log.line("store: cannot save to " + path + ": " + why);
        return false;
    }

    void poll() {
        if (!openBusy && !flushOwed) return;
        const auto now = Clock::now();
        if (now < nextTry) return;
        nextTry = now + std::chrono::milliseconds(kRetryMs);
        // The first try waited its slice already; these look and go.
        if (flushOwed) flush(0);
        else tryOpen(0);
    }

    // At a clean exit: what is pending is saved, waiting for the file up
    // to exitWaitMs when another program holds it.
    void flushWaiting() {
        if (pending.empty()) return;
        const auto deadline = Clock::now() + std::chrono::milliseconds(exitWaitMs);
        while (!flush(kSliceMs) && (openBusy || flushOwed)) {
            if (Clock::now() >= deadline) {
                log.line("store: " + path + " was still held at exit; the writes since the last save are lost");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
        }
    }
};

SqliteStore::SqliteStore(std::string path, Log& log, int exitWaitMs)
    : impl_(std::make_unique<Impl>(std::move(path), log, exitWaitMs)) {
    std::error_code ec;
    fs::path parent = fs::path(impl_->path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);  // a failure shows up in the open
    impl_->tryOpen(kSliceMs);
}

SqliteStore::~SqliteStore() {
    impl_->flushWaiting();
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
    return impl_->flush(kSliceMs);
}

bool SqliteStore::waiting() const {
    return impl_->openBusy || impl_->flushOwed;
}

void SqliteStore::poll() {
    impl_->poll();
}

bool SqliteStore::savesProgress() const {
    return (impl_->db != nullptr || impl_->openBusy) && !impl_->readOnly;
}

bool SqliteStore::startedAfresh() const {
    return !impl_->setAsideTo.empty();
}

const std::string& SqliteStore::setAsidePath() const {
    return impl_->setAsideTo;
}

}  // namespace tw
