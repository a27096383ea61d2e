// A copy of the game's saving, for the tests that need other processes on
// one store: opens the store at PATH and wins levels FIRST, FIRST + 1, ...
// (COUNT of them, or until killed when COUNT is 0), flushing after each win
// as the play screen does, and prints "saved N" once that flush returned.
// A flush that waits for another copy is tried again a frame later, as the
// game's frames do, until it goes through.
//
// With "hold", another program that keeps the file locked: takes SQLite's
// exclusive lock on PATH, prints "held", keeps it MS milliseconds, commits.
//
// Usage: store_worker PATH FIRST COUNT
//        store_worker hold PATH MS

#include "platform/Services.h"
#include "platform/Store.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

int hold(const char* path, long ms) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK) return 5;
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 6;
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 7;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "hold") return hold(argv[2], std::atol(argv[3]));
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_worker PATH FIRST COUNT | store_worker hold PATH MS\n");
        return 2;
    }
    const long first = std::atol(argv[2]);
    const long count = std::atol(argv[3]);
    tw::StderrLog log;
    tw::SqliteStore store(argv[1], log);
    if (!store.savesProgress()) {
        std::printf("no store\n");
        return 3;
    }
    for (long n = first; count == 0 || n < first + count; ++n) {
        store.setInt("level" + std::to_string(n), 1);
        bool saved = store.flush();
        while (!saved && store.waiting()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            saved = store.flush();
        }
        if (!saved) {
            std::printf("refused %ld\n", n);
            return 4;
        }
        std::printf("saved %ld\n", n);
        std::fflush(stdout);
    }
    return 0;
}
