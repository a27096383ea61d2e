// A copy of the game's saving, for the tests that need other processes on
// one store: opens the store at PATH and wins levels FIRST, FIRST + 1, ...
// (COUNT of them, or until killed when COUNT is 0), flushing after each win
// as the play screen does, and prints "saved N" once that flush returned.
//
// Usage: store_worker PATH FIRST COUNT

#include "platform/Services.h"
#include "platform/Store.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_worker PATH FIRST COUNT\n");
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
        if (!store.flush()) {
            std::printf("refused %ld\n", n);
            return 4;
        }
        std::printf("saved %ld\n", n);
        std::fflush(stdout);
    }
    return 0;
}
