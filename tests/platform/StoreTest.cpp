/*
 * Tests the key-value stores in two layers. A typed contract runs the same checks on the memory
 * store and on the SQLite store, and a second suite puts the SQLite store on damaged, locked,
 * read-only and full disks. The fixtures give each test its own directory and a log kept in
 * memory, so a test can ask what was reported as well as what was saved. The disk tests mostly
 * share one path: prepare the place, open a store, write and flush, then open a second store on
 * the same file to see what really reached it. Scopes matter throughout, because destroying a
 * store flushes what is still pending.
 */
#include "platform/Store.h"

#include "platform/Services.h"
#include "support/QuickCheck.h"
#include "support/TempDir.h"

#include "support/SmallDisk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is written and closed when the statement ends. The parent
// folder must exist already, as a stream creates none.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a database file behind the store's back.
void runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT returns from this helper alone: the caller carries on with the failure
    // recorded. It also obliges the helper to return void.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Each test gets a directory of its own, removed afterwards.
class TempDirTest : public testing::Test {
protected:
    // Paths are made by appending to dir_, so an empty one would turn dbPath() into
    // "/saves/store.db" at the root of the file system.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    // In a folder that does not exist yet, so opening has to create it.
    std::string dbPath() const { return dir_ + "/saves/store.db"; }

    // The order of these members matters: dir_ is initialised from temp_, and temp_, declared
    // first, is destroyed last.
    testing_support::TempDir temp_{"store"};
    const std::string dir_ = temp_.str();
    MemoryLog log_;
};

// --- Behaviour every store shares -------------------------------------------

struct MemoryKind {
    // Tells reopen() whether the contents outlive the object that holds them.
    static constexpr bool persistent = false;
    static std::unique_ptr<Store> open(const std::string&, Log&) { return std::make_unique<MemoryStore>(); }
};

struct SqliteKind {
    static constexpr bool persistent = true;
    static std::unique_ptr<Store> open(const std::string& path, Log& log) {
        return std::make_unique<SqliteStore>(path, log);
    }
};

// Kind supplies a persistent flag and a static open(). A further store joins the whole contract by
// offering both and being listed in StoreKinds.
template <class Kind>
class StoreContract : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        store_ = Kind::open(dbPath(), log_);
    }
    void TearDown() override {
        // The store goes while the log and the directory it was given still exist; both belong to
        // the base fixture.
        store_.reset();
        TempDirTest::TearDown();
    }

    // A store that lasts reopens its file; a memory store stays as it is.
    Store& reopen() {
        if (Kind::persistent) {
            // The old store must be gone before the new one opens. Assignment alone would open the
            // file first and only then destroy the old store, so its last writes would come too
            // late to be read.
            store_.reset();
            store_ = Kind::open(dbPath(), log_);
        }
        // For a persistent kind this is a new object, and references taken from store_ before the
        // call no longer hold.
        return *store_;
    }

    std::unique_ptr<Store> store_;
};

using StoreKinds = testing::Types<MemoryKind, SqliteKind>;
// Each TYPED_TEST below is compiled and run once per kind, so three tests become six.
TYPED_TEST_SUITE(StoreContract, StoreKinds);

TYPED_TEST(StoreContract, FreshStoreGivesFallbacks) {
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    Store& store = *this->store_;
    EXPECT_EQ(store.getInt("sound", 7), 7);
    // A second fallback for the same key shows that reading stores nothing: had the first call
    // kept its 7, this one would not give -3.
    EXPECT_EQ(store.getInt("sound", -3), -3);
    EXPECT_EQ(store.getString("name", "fallback"), "fallback");
    // A flush with nothing to write counts as a success.
    EXPECT_TRUE(store.flush());
}

TYPED_TEST(StoreContract, ValuesRoundTripAtOnceAndAfterReopen) {
    // Pasted into a quoted SQL literal this would end the literal and drop the table. It has to
    // come back unchanged, both as a key and as a value.
    const std::string injection = "'); DROP TABLE kv; --";
    struct IntCase {
        std::string key;
        int value;
    };
    struct TextCase {
        std::string key;
        std::string value;
    };
    const std::vector<IntCase> ints = {
        {"zero", 0}, {"max", INT_MAX}, {"min", INT_MIN}, {"minus one", -1}, {injection, 5}, {"", 9},
    };
    // The injection text is already an int key above, and a key holds one type, so the text case
    // adds a "2" to it. The NUL case passes its length of 3, since without it the string would end
    // at "a".
    const std::vector<TextCase> texts = {
        {"empty", ""},  // present and empty is not absent
        {"quotes", "it's \"quoted\""},
        {"sql", injection},
        {"it's a key", "value"},
        {injection + "2", "value for a hostile key"},
        {"nul", std::string("a\0b", 3)},
        {"utf8", "caf\xC3\xA9 \xE2\x89\x88"},
        {"looks like a number", "42"},
    };

    Store& store = *this->store_;
    store.setInt("max", 1);  // replaced below
    for (const auto& c : ints) store.setInt(c.key, c.value);
    for (const auto& c : texts) store.setString(c.key, c.value);

    auto expectAll = [&](Store& s) {
        // Neither fallback, 123 or "fallback", is among the stored values, so a missing key cannot
        // pass for a match.
        for (const auto& c : ints) EXPECT_EQ(s.getInt(c.key, 123), c.value) << c.key;
        for (const auto& c : texts) EXPECT_EQ(s.getString(c.key, "fallback"), c.value) << c.key;
        // The text "42" is not converted: asked for as an int it counts as absent and gives -1,
        // not 42.
        EXPECT_EQ(s.getInt("looks like a number", -1), -1);
    };
    expectAll(store);
    // Nothing has called flush() here, so the SQLite store has to save its pending writes as it is
    // destroyed.
    expectAll(this->reopen());
}

TYPED_TEST(StoreContract, OneKeyHoldsOneType) {
    Store& store = *this->store_;
    store.setInt("switched", 5);
    store.setString("switched", "five");
    EXPECT_EQ(store.getInt("switched", -1), -1);
    EXPECT_EQ(store.getString("switched", "fallback"), "five");

    store.setString("back", "text");
    store.setInt("back", 6);
    EXPECT_EQ(store.getString("back", "fallback"), "fallback");
    EXPECT_EQ(store.getInt("back", -1), 6);

    // The same questions again after reopening: the value of the replaced type must not come back
    // from the file either.
    Store& again = this->reopen();
    EXPECT_EQ(again.getInt("switched", -1), -1);
    EXPECT_EQ(again.getString("switched", "fallback"), "five");
    EXPECT_EQ(again.getString("back", "fallback"), "fallback");
    EXPECT_EQ(again.getInt("back", -1), 6);
}

// --- SqliteStore on disk -------------------------------------------------------

class SqliteStoreTest : public TempDirTest {};

TEST_F(SqliteStoreTest, CrashKeepsExactlyTheFlushedWrites) {
    std::string crashed = dir_ + "/crashed.db";
    {
        SqliteStore store(dbPath(), log_);
        store.setInt("level", 1);
        store.setString("name", "first");
        ASSERT_TRUE(store.flush());
        // Written after the flush, so the live store answers 2 while the file still holds 1.
        store.setInt("level", 2);
        store.setInt("stars", 3);
        EXPECT_EQ(store.getInt("level", 0), 2);

        // What a power cut would leave on disk right now.
        fs::copy_file(dbPath(), crashed);
        // SQLite finds a rollback journal by its name, the database's path plus "-journal". The
        // copy needs it under the matching name, or an unfinished transaction could not be undone.
        if (fs::exists(dbPath() + "-journal")) fs::copy_file(dbPath() + "-journal", crashed + "-journal");
    }  // the destructor flushes the rest

    SqliteStore afterCrash(crashed, log_);
    // The copy shows the flushed state: level is 1, not 2, and stars, never flushed before the
    // copy, gives its fallback.
    EXPECT_EQ(afterCrash.getInt("level", 0), 1);
    EXPECT_EQ(afterCrash.getString("name", ""), "first");
    EXPECT_EQ(afterCrash.getInt("stars", 0), 0);

    SqliteStore afterQuit(dbPath(), log_);
    EXPECT_EQ(afterQuit.getInt("level", 0), 2);
    EXPECT_EQ(afterQuit.getInt("stars", 0), 3);
    // Neither opening the crashed copy nor the ordinary quit is worth a line in the log.
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(SqliteStoreTest, RefusedFlushKeepsWritesForTheNextOne) {
    SqliteStore store(dbPath(), log_);
    store.setInt("level", 4);

    // Another reader holding the file stops the commit.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &reader), SQLITE_OK);
    // BEGIN alone takes no lock. The SELECT takes the shared lock and the open transaction keeps
    // it. The query also relies on opening the store having created the kv table.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM kv;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(store.flush());
    // waiting() marks a refusal that is worth trying again, because another connection holds the
    // file.
    EXPECT_TRUE(store.waiting());
    EXPECT_FALSE(log_.lines.empty());
    EXPECT_EQ(store.getInt("level", 0), 4);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    // Nothing is set again: the write refused above is still pending and goes out now.
    EXPECT_TRUE(store.flush());
    SqliteStore other(dbPath(), log_);
    EXPECT_EQ(other.getInt("level", 0), 4);
}

TEST_F(SqliteStoreTest, DamagedFilesAreSetAsideUnderNewNames) {
    // A sound database of ours with enough rows to span many pages, cut short.
    std::string big = dir_ + "/big.db";
    runSql(big,
           "CREATE TABLE kv (key TEXT PRIMARY KEY, value NOT NULL);"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
           "INSERT INTO kv SELECT 'key' || i, hex(randomblob(40)) FROM n;");
    // Each value is 80 hex characters, so 2000 rows take more than 160000 bytes. Keeping 8192
    // leaves a proper header in front of a file that lacks most of its pages.
    std::string truncated = readBytes(big).substr(0, 8192);
    // A sound database that some other program wrote.
    std::string foreign = dir_ + "/foreign.db";
    // The table has the store's own name but other columns, so finding a table called kv is not
    // enough to accept a file.
    runSql(foreign, "CREATE TABLE kv (name TEXT, score INTEGER); INSERT INTO kv VALUES ('x', 1);");

    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"garbage", std::string(5000, '\x5a') + "not a database"},
        {"short garbage", "oops"},
        {"truncated", truncated},
        {"foreign", readBytes(foreign)},
    };

    // Grows over the cases and is never cleared, so each new damaged file is checked against all
    // those moved before it.
    std::vector<std::pair<std::string, std::string>> setAside;  // path, bytes
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(fs::path(dbPath()).parent_path());
        // From the second case on this overwrites the working database that the case before left
        // here.
        writeBytes(dbPath(), c.bytes);
        log_.lines.clear();
        {
            SqliteStore store(dbPath(), log_);
            const std::string& aside = store.setAsidePath();
            ASSERT_FALSE(aside.empty());
            EXPECT_NE(aside, dbPath());
            EXPECT_EQ(readBytes(aside), c.bytes);
            // One line in all, naming both the old place and the new one.
            ASSERT_EQ(log_.lines.size(), 1u);
            EXPECT_NE(log_.lines[0].find(dbPath()), std::string::npos) << log_.lines[0];
            EXPECT_NE(log_.lines[0].find(aside), std::string::npos) << log_.lines[0];
            for (const auto& [earlier, bytes] : setAside) {
                EXPECT_NE(aside, earlier);
                EXPECT_EQ(readBytes(earlier), bytes) << earlier;
            }
            setAside.emplace_back(aside, c.bytes);

            // The fresh database starts empty and works.
            EXPECT_EQ(store.getInt("key1", -1), -1);
            // key1 and x are keys in the truncated and the foreign database, so their absence
            // shows that nothing was carried over.
            EXPECT_EQ(store.getInt("x", -1), -1);
            store.setInt("after", 1);
            EXPECT_TRUE(store.flush());
        }
        SqliteStore reopened(dbPath(), log_);
        // The replacement is sound, so a second opening moves nothing.
        EXPECT_EQ(reopened.setAsidePath(), "");
        EXPECT_EQ(reopened.getInt("after", 0), 1);
    }
}

TEST_F(SqliteStoreTest, ValuesWrittenByOthersReadAsAbsent) {
    { SqliteStore create(dbPath(), log_); }
    // 1099511627776 is 2^40, whose low 32 bits are all zero: cut down to a 32-bit int it would
    // read as 0, not as the fallback 7. Likewise 1.5 must not be rounded to an int. The store
    // opened above has already created the table.
    runSql(dbPath(),
           "INSERT INTO kv VALUES ('wide', 1099511627776), ('negative wide', -1099511627776),"
           "('real', 1.5), ('blob', x'00ff');");
    SqliteStore store(dbPath(), log_);
    for (const char* key : {"wide", "negative wide", "real", "blob"}) {
        EXPECT_EQ(store.getInt(key, 7), 7) << key;
        EXPECT_EQ(store.getString(key, "fallback"), "fallback") << key;
    }
}

TEST_F(SqliteStoreTest, UnusableLocationKeepsValuesInMemory) {
    // A regular file where the folder should be: nothing can be created.
    std::string blocker = dir_ + "/blocker";
    writeBytes(blocker, "plain file");
    std::string path = blocker + "/store.db";

    SqliteStore store(path, log_);
    // The path runs through a plain file, so there is no store file to move, and the file in the
    // way is left alone.
    EXPECT_EQ(store.setAsidePath(), "");
    EXPECT_TRUE(log_.contains(path));
    EXPECT_EQ(store.getInt("level", 0), 0);
    store.setInt("level", 3);
    store.setString("name", "kept");
    EXPECT_EQ(store.getInt("level", 0), 3);
    EXPECT_EQ(store.getString("name", ""), "kept");
    // Values can be read back from memory, yet the flush still reports that nothing was saved.
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(readBytes(blocker), "plain file");
}

using testing_support::quickCheck;

TEST_F(SqliteStoreTest, WhatCannotHoldTheStoreIsSetAsideAndNothingOutsideIsWritten) {
    const std::string outside = dir_ + "/outside";  // beside the data folder, not in it
    const std::string saves = fs::path(dbPath()).parent_path().string();
    struct Case {
        const char* name;
        // Run inside the loop, once the folders have been rebuilt; building the list touches no
        // files.
        std::function<void()> make;
        bool setAside;
    };
    const std::vector<Case> cases = {
        {"empty folder", [&] { fs::create_directory(dbPath()); }, true},
        {"folder with a file", [&] { fs::create_directory(dbPath()); writeBytes(dbPath() + "/kept", "kept"); }, true},
        {"link to nothing", [&] { fs::create_symlink(outside + "/missing.db", dbPath()); }, true},
        {"link out of the folder", [&] { writeBytes(outside + "/other.db", ""); fs::create_symlink(outside + "/other.db", dbPath()); }, true},
        {"link to a folder", [&] { fs::create_symlink(outside, dbPath()); }, true},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(dbPath().c_str(), 0644), 0); }, true},
        // A link to a store in the same folder is a place that works.
        {"link within the folder", [&] { { SqliteStore real(saves + "/real.db", log_); } fs::create_symlink("real.db", dbPath()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(saves);
        fs::create_directories(outside);
        c.make();
        // Cleared after make(), because the last case opens a store of its own on the same log.
        log_.lines.clear();
        {
            SqliteStore store(dbPath(), log_);
            EXPECT_TRUE(store.savesProgress());
            EXPECT_EQ(!store.setAsidePath().empty(), c.setAside) << store.setAsidePath();
            if (c.setAside) {
                EXPECT_TRUE(log_.contains(dbPath()));
            }
            store.setInt("level1_1", 1);
            EXPECT_TRUE(store.flush());
        }
        EXPECT_EQ(SqliteStore(dbPath(), log_).getInt("level1_1", 0), 1);
        // symlink_status looks at the entry itself, so a link left at dbPath() would fail here. In
        // the last case the link is meant to stay, and the file behind it is checked instead.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.setAside ? dbPath() : saves + "/real.db")));
        // Nothing was made or changed outside the data folder.
        std::vector<std::string> outsideNow;
        // A database created through the dangling link would turn up here as missing.db.
        for (const auto& entry : fs::directory_iterator(outside)) outsideNow.push_back(entry.path().filename());
        EXPECT_EQ(outsideNow, std::string(c.name) == "link out of the folder" ? std::vector<std::string>{"other.db"}
                                                                              : std::vector<std::string>{});
        if (fs::exists(outside + "/other.db")) {
            // The target was made empty, so any size above 0 would mean the store had written
            // through the link.
            EXPECT_EQ(fs::file_size(outside + "/other.db"), 0u);
        }
        if (std::string(c.name) == "folder with a file") {
            SqliteStore again(dbPath(), log_);
            EXPECT_EQ(readBytes(dbPath() + ".damaged-1/kept"), "kept");
        }
    }
}

// What a crash leaves: the store mid-transaction, the journal hot beside
// it. The transaction takes every value away and is big enough to spill
// into the file before its commit, so only a rollback gives the win back.
void makeHotJournal(const std::string& db) {
    // The kv table must exist and no store may have the file open. The 2000 filler rows give the
    // transaction below plenty of pages to change.
    runSql(db,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
           "INSERT INTO kv SELECT 'filler' || i, hex(randomblob(40)) FROM n;");
    // The transaction runs on a copy, so rolling it back at the end cannot touch the files being
    // prepared.
    const std::string live = db + ".live";
    fs::copy_file(db, live);
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(live.c_str(), &c), SQLITE_OK);
    // With only two pages of cache SQLite has to write changed pages to the file before any
    // commit, after saving their old contents in the journal.
    ASSERT_EQ(sqlite3_exec(c, "PRAGMA cache_size=2; BEGIN; UPDATE kv SET value = 0;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(fs::exists(live + "-journal"));
    fs::copy_file(live, db, fs::copy_options::overwrite_existing);
    // Both copies must be taken before the connection closes, as the rollback removes the journal.
    // The new name ties it to db.
    fs::copy_file(live + "-journal", db + "-journal");
    sqlite3_close(c);  // rolls the live copy back; it is not looked at again
    fs::remove(live);
}

TEST_F(SqliteStoreTest, ABadFileBesideTheStoreIsSetAsideAndTheProgressKept) {
    const std::string outside = dir_ + "/outside";  // beside the data folder, not in it
    const std::string saves = fs::path(dbPath()).parent_path().string();
    const std::string journal = dbPath() + "-journal";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string moved;  // the file that goes aside, "" when none
    };
    const std::vector<Case> cases = {
        {"journal is a folder", [&] { fs::create_directory(journal); writeBytes(journal + "/kept", "kept"); }, journal},
        {"journal is a FIFO", [&] { ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0); }, journal},
        {"journal links out", [&] { writeBytes(outside + "/journal", "x"); fs::create_symlink(outside + "/journal", journal); }, journal},
        {"journal links to nothing", [&] { fs::create_symlink(outside + "/missing", journal); }, journal},
        {"journal links within the folder", [&] { writeBytes(saves + "/notes", "x"); fs::create_symlink("notes", journal); }, journal},
        {"write-ahead log is a folder", [&] { fs::create_directory(dbPath() + "-wal"); }, dbPath() + "-wal"},
        // A real journal left by a crash is the store's own: it is rolled back.
        {"hot journal", [&] { makeHotJournal(dbPath()); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(outside);
        {
            // remove_all took the saves folder too; opening the store creates it again, so make()
            // can put files there afterwards.
            SqliteStore old(dbPath(), log_);
            old.setInt("level1_1", 1);
            ASSERT_TRUE(old.flush());
        }
        c.make();
        std::error_code ec;
        // Type and link text are noted before the store opens, since afterwards the file has
        // moved. The hot journal case passes an empty path here.
        const fs::file_type movedType = fs::symlink_status(c.moved, ec).type();
        const std::string movedLink = movedType == fs::file_type::symlink ? fs::read_symlink(c.moved).string() : "";
        log_.lines.clear();
        {
            SqliteStore store(dbPath(), log_);
            EXPECT_TRUE(store.savesProgress());
            // setAsidePath() speaks for the store file only; a neighbour that was moved appears in
            // the log instead.
            EXPECT_EQ(store.setAsidePath(), "");
            // In the hot journal case the unfinished transaction set this value to 0, so reading 1
            // proves the rollback took place.
            EXPECT_EQ(store.getInt("level1_1", 0), 1);
            store.setInt("level1_2", 1);
            EXPECT_TRUE(store.flush());
        }
        SqliteStore reopened(dbPath(), log_);
        EXPECT_EQ(reopened.getInt("level1_1", 0), 1);
        EXPECT_EQ(reopened.getInt("level1_2", 0), 1);
        EXPECT_EQ(quickCheck(dbPath()), "ok");
        if (!c.moved.empty()) {
            // Moved beside itself, whole; the log names both places.
            const std::string aside = c.moved + ".damaged-1";
            EXPECT_EQ(fs::symlink_status(aside).type(), movedType);
            if (!movedLink.empty()) {
                // The same link text means the link itself was moved and its target left alone.
                EXPECT_EQ(fs::read_symlink(aside).string(), movedLink);
            }
            EXPECT_TRUE(log_.contains(c.moved)) << c.moved;
            EXPECT_TRUE(log_.contains(aside)) << aside;
        }
        if (std::string(c.name) == "journal is a folder") {
            EXPECT_EQ(readBytes(journal + ".damaged-1/kept"), "kept");
        }
        // Nothing written through a link.
        if (fs::exists(outside + "/journal")) {
            EXPECT_EQ(readBytes(outside + "/journal"), "x");
        }
        if (fs::exists(saves + "/notes")) {
            EXPECT_EQ(readBytes(saves + "/notes"), "x");
        }
        // Asks about the entry itself. A plain exists() follows links and would miss a dangling
        // one still in place.
        EXPECT_FALSE(fs::exists(fs::symlink_status(journal)));
    }
}

TEST_F(SqliteStoreTest, ReadOnlyPlaceKeepsItsValuesReadableAndSaysItCannotSave) {
    testing_support::SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason;
    const std::string path = disk.path + "/store.db";
    {
        SqliteStore store(path, log_);
        store.setInt("level1_1", 1);
        ASSERT_TRUE(store.flush());
    }
    // The first store is closed by now; a file system with a file open for writing refuses to
    // become read-only.
    ASSERT_TRUE(disk.makeReadOnly()) << "cannot remount read-only";
    log_.lines.clear();

    SqliteStore store(path, log_);
    EXPECT_FALSE(store.savesProgress());
    EXPECT_TRUE(log_.contains(path));
    EXPECT_EQ(store.getInt("level1_1", 0), 1);
    store.setInt("level1_2", 1);
    // A new value still lives in memory for this run, although the flush below cannot save it.
    EXPECT_EQ(store.getInt("level1_2", 0), 1);
    EXPECT_FALSE(store.flush());

    // Nowhere to create a store at all: nothing to read either.
    SqliteStore fresh(disk.path + "/other.db", log_);
    EXPECT_FALSE(fresh.savesProgress());
    EXPECT_TRUE(log_.contains(disk.path + "/other.db"));
}

TEST_F(SqliteStoreTest, FullDiskRefusesTheFlushLeavesTheFileSoundAndTheNextFlushSaves) {
    testing_support::SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason;
    const std::string path = disk.path + "/store.db";
    SqliteStore store(path, log_);
    store.setInt("level1_1", 1);
    ASSERT_TRUE(store.flush());

    disk.fill();
    // 39 values of 300 characters, 11700 bytes in all, so the file has to grow and the full disk
    // cannot let it.
    for (int n = 2; n <= 40; ++n) store.setString("level1_" + std::to_string(n), std::string(300, 'w'));
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(log_.contains("cannot save"));
    // The failed transaction is fully undone: no journal stays behind to be rolled back later.
    EXPECT_FALSE(fs::exists(path + "-journal"));
    EXPECT_EQ(quickCheck(path), "ok");
    EXPECT_EQ(store.getString("level1_40", ""), std::string(300, 'w'));

    disk.makeRoom();
    // The same store saves the writes it kept, without any being set again.
    EXPECT_TRUE(store.flush());
    // Opened while the first store is still alive, so it sees what the flush wrote and nothing a
    // destructor added.
    SqliteStore reopened(path, log_);
    EXPECT_EQ(reopened.getInt("level1_1", 0), 1);
    EXPECT_EQ(reopened.getString("level1_40", ""), std::string(300, 'w'));
}

}  // namespace
}  // namespace tw
