// The store with other processes on its file: copies of the game's saving
// started together, killed at random moments, and traced, through the
// store_worker program (one copy of the game's saving per process).

#include "platform/App.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "support/QuickCheck.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the store_worker program as child processes on one database file and checks from outside
// that confirmed wins survive. The tests start children with spawn or spawnWorker and hand them to
// finish, which drains their output, closes the pipe and reaps them. The children race each other,
// are killed at random moments, or run under strace, where the order of the system calls is
// checked. Where a test needs the wins a child reported, confirmed reads them from its output.
extern char** environ;

namespace tw {
namespace {

namespace fs = std::filesystem;

// Both fields stay -1 when no pipe could be made; a program that failed to start leaves only pid
// at -1.
struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's standard output
};

// Starts `program` with `args`, its standard output on a pipe.
Child spawn(const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers in argv point into the strings of all, so all is filled first and must not
    // change until posix_spawn has returned.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copy of the write end; while it stayed open, the read loop in finish
    // would never see end of file.
    close(fds[1]);
    child.out = fds[0];
    return child;
}

Child spawnWorker(const std::string& path, long first, long count) {
    return spawn(STORE_WORKER, {path, std::to_string(first), std::to_string(count)});
}

// Everything the child wrote, once it has ended; and how it ended.
std::string finish(Child& child, int* status) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(child.out, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(child.out);
    // Waiting comes after the pipe is drained, because a child blocked on a full pipe would never
    // end.
    waitpid(child.pid, status, 0);
    return text;
}

// The wins the child confirmed: whole "saved N" lines only.
std::vector<long> confirmed(const std::string& output) {
    std::vector<long> wins;
    std::size_t start = 0;
    // A child killed in the middle of a line leaves a tail without a newline, which the loop
    // drops: "saved 5\nsav" gives only 5.
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        if (line.rfind("saved ", 0) == 0) wins.push_back(std::stol(line.substr(6)));
    }
    return wins;
}

using testing_support::quickCheck;

class StoreProcessTest : public testing::Test {
protected:
    std::string dbPath() const { return dir_ + "/store.db"; }

    testing_support::TempDir temp_{"copies"};
    const std::string dir_ = temp_.str();
    MemoryLog log_;
};

TEST_F(StoreProcessTest, CopiesStartedTogetherEachKeepTheStoreAndEveryWin) {
    constexpr int kRounds = 3, kCopies = 12, kWins = 10;
    int lost = 0, withoutStore = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<Child> copies;
        // Each copy gets its own block of 1000 levels, so no win can hide another's loss: copy 2
        // of round 1 saves 14000 to 14009.
        for (int c = 0; c < kCopies; ++c) copies.push_back(spawnWorker(dbPath(), (round * kCopies + c) * 1000, kWins));
        for (int c = 0; c < kCopies; ++c) {
            int status = 0;
            const std::string output = finish(copies[c], &status);
            if (output.find("no store") != std::string::npos) ++withoutStore;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "copy " << c << ": " << output;
        }
        SqliteStore store(dbPath(), log_);
        for (int c = 0; c < kCopies; ++c)
            for (int w = 0; w < kWins; ++w)
                lost += store.getInt("level" + std::to_string((round * kCopies + c) * 1000 + w), 0) != 1;
    }
    EXPECT_EQ(withoutStore, 0);
    EXPECT_EQ(lost, 0) << "of " << kRounds * kCopies * kWins << " wins";
}

TEST_F(StoreProcessTest, KilledWhileSavingKeepsEveryConfirmedWinAndASoundFile) {
    const char* env = std::getenv("TARNWELL_STORE_KILLS");
    const int kills = env ? std::atoi(env) : 200;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 30000);

    std::vector<long> everyConfirmed;
    int lost = 0;
    for (int k = 0; k < kills; ++k) {
        // A count of 0 keeps the worker saving until it is killed; the third child starts at level
        // 200000, clear of the earlier ones.
        Child child = spawnWorker(dbPath(), k * 100000L, 0);
        // kill with a pid of -1 would signal every process this user may signal, so a failed spawn
        // has to end the test here.
        ASSERT_GT(child.pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(child.pid, SIGKILL);
        int status = 0;
        const std::vector<long> wins = confirmed(finish(child, &status));
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "kill " << k;
        everyConfirmed.insert(everyConfirmed.end(), wins.begin(), wins.end());

        // What the next start of the game finds.
        SqliteStore store(dbPath(), log_);
        // An empty path means the store kept the file the kill left behind and did not start over
        // with a fresh one.
        ASSERT_EQ(store.setAsidePath(), "") << "kill " << k;
        for (long n : wins) lost += store.getInt("level" + std::to_string(n), 0) != 1;
    }
    SqliteStore store(dbPath(), log_);
    // Asks for the wins of all rounds again, since a later kill or recovery could have undone one
    // that was there right after its own round.
    for (long n : everyConfirmed) lost += store.getInt("level" + std::to_string(n), 0) != 1;
    EXPECT_EQ(quickCheck(dbPath()), "ok");
    EXPECT_EQ(lost, 0);
    std::cout << kills << " kills, " << everyConfirmed.size() << " confirmed saves, " << lost << " lost\n";
}

// Another program keeps the file locked for seconds (a copy of the game
// stopped mid-save, a backup tool): the frames go on at their pace, a win's
// flush returns at once, and the wins land once the lock goes, also those
// of a run that started while it was held and opened its store later.
TEST_F(StoreProcessTest, AFileHeldForSecondsHoldsUpNoFrameAndTheWinsLandOnceItIsFree) {
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    {
        SqliteStore old(dbPath(), log_);
        old.setInt("level1", 1);
        ASSERT_TRUE(old.flush());
    }
    auto makeApp = [&] {
        Services sv;
        sv.store = std::make_unique<SqliteStore>(dbPath(), log_);
        sv.log = std::make_unique<MemoryLog>();
        return std::make_unique<App>(std::move(sv));
    };
    auto before = makeApp();  // opened before the lock
    Child holder = spawn(STORE_WORKER, {"hold", dbPath(), "7000"});
    ASSERT_GT(holder.pid, 0);
    char held[5] = {};
    ASSERT_EQ(read(holder.out, held, 5), 5);
    ASSERT_EQ(std::string(held, 5), "held\n");

    auto start = Clock::now();
    auto during = makeApp();  // started while the lock is held
    const double opening = Ms(Clock::now() - start).count();
    EXPECT_TRUE(during->store().waiting());
    EXPECT_TRUE(during->store().savesProgress());

    // Frames at 60 a second, as the window loop runs them; a win in each
    // run half a second in.
    double longestFrame = 0, longestFlush = 0;
    constexpr int kWinFrame = 30;
    auto due = Clock::now();
    for (int frame = 0; frame < 60 * 15; ++frame) {
        const auto begun = Clock::now();
        if (frame == kWinFrame) {
            for (auto* app : {before.get(), during.get()}) {
                app->store().setInt(app == before.get() ? "level2" : "level3", 1);
                const auto flushed = Clock::now();
                EXPECT_FALSE(app->store().flush());
                longestFlush = std::max(longestFlush, Ms(Clock::now() - flushed).count());
                EXPECT_TRUE(app->store().waiting());
                EXPECT_LE(app->idleFor(), 0.1);  // a still screen wakes for the next try
            }
        }
        before->frame(1.0 / 60);
        during->frame(1.0 / 60);
        longestFrame = std::max(longestFrame, Ms(Clock::now() - begun).count());
        if (frame > kWinFrame && !before->store().waiting() && !during->store().waiting()) break;
        due += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(due);
    }
    const double waited = Ms(Clock::now() - start).count();
    int status = 0;
    finish(holder, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::cout << "opening " << opening << " ms, longest flush " << longestFlush << " ms, longest frame "
              << longestFrame << " ms, saved " << waited << " ms after the lock was taken\n";
    // A check of pace, not speed: a frame that waited for the lock would
    // take seconds (the file is held for seven), so the bound sits far
    // above any frame of a busy machine and far below the lock's hold.
    EXPECT_LT(opening, 500);
    EXPECT_LT(longestFlush, 500);
    EXPECT_LT(longestFrame, 500);

    EXPECT_FALSE(before->store().waiting());
    EXPECT_FALSE(during->store().waiting());
    EXPECT_EQ(before->idleFor(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(during->store().getInt("level1", 0), 1);  // read once it opened
    SqliteStore after(dbPath(), log_);
    for (const char* key : {"level1", "level2", "level3"}) EXPECT_EQ(after.getInt(key, 0), 1) << key;
}

// A clean exit saves what is pending, waiting for the file as long as the
// store was told to and no longer.
TEST_F(StoreProcessTest, ACleanExitWaitsForTheFileToSaveWhatIsPendingWithinItsBound) {
    { SqliteStore create(dbPath(), log_); }
    Child holder = spawn(STORE_WORKER, {"hold", dbPath(), "1500"});
    ASSERT_GT(holder.pid, 0);
    char held[5] = {};
    ASSERT_EQ(read(holder.out, held, 5), 5);
    {
        SqliteStore impatient(dbPath(), log_, 100);
        impatient.setInt("level1", 1);
    }
    EXPECT_EQ(waitpid(holder.pid, nullptr, WNOHANG), 0) << "gave up only once the file was free";
    EXPECT_TRUE(log_.contains("still held at exit"));
    {
        SqliteStore patient(dbPath(), log_);
        patient.setInt("level2", 1);
        EXPECT_FALSE(patient.flush());
    }
    int status = 0;
    finish(holder, &status);
    SqliteStore after(dbPath(), log_);
    EXPECT_EQ(after.getInt("level1", 0), 0);
    EXPECT_EQ(after.getInt("level2", 0), 1);
}

// The commit of a flush in the trace: the database synced before the
// journal's unlink (the moment of commit), the folder synced after it.
TEST_F(StoreProcessTest, FlushSyncsTheFileBeforeTheCommitAndTheFolderAfterIt) {
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
    int status = 0;
    Child first = spawnWorker(dbPath(), 1, 1);
    finish(first, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string trace = dir_ + "/trace";
    // LeakSanitizer cannot run under a tracer and fails the worker at its
    // exit, so the traced worker goes without it (the untraced ones keep it).
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string noLeaks = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
    Child traced = spawn("/usr/bin/strace", {"-f", "-qq", "-E", noLeaks, "-e", "trace=openat,close,fsync,fdatasync,unlink",
                                             "-o", trace, STORE_WORKER, dbPath(), "2", "1"});
    ASSERT_GT(traced.pid, 0);
    const std::string output = finish(traced, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(confirmed(output), std::vector<long>{2});

    // Each sync and unlink by the file it touched, in order.
    std::ifstream in(trace);
    const std::regex call(R"((openat|close|fsync|fdatasync|unlink)\((.*)\)\s+=\s+(-?\d+))");
    const std::regex quoted(R"re("([^"]*)")re");
    std::map<std::string, std::string> openFds;
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
        std::smatch m, q;
        if (!std::regex_search(line, m, call)) continue;
        const std::string name = m[1], args = m[2], result = m[3];
        const std::string fd = args.substr(0, args.find(','));
        if (name == "openat" && result != "-1" && std::regex_search(args, q, quoted)) openFds[result] = q[1];
        else if (name == "close") openFds.erase(fd);
        else if ((name == "fsync" || name == "fdatasync") && result == "0") events.push_back("sync " + openFds[fd]);
        else if (name == "unlink" && result == "0" && std::regex_search(args, q, quoted)) events.push_back("unlink " + std::string(q[1]));
    }
    std::ostringstream all;
    for (const auto& e : events) all << e << "\n";
    const std::string db = fs::canonical(dbPath()).string();
    const std::string folder = fs::path(db).parent_path().string();
    auto at = [&](const std::string& event, std::size_t from = 0) {
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i] == event) return i;
        return events.size();
    };
    // Opening unlinks a journal of its own (its write probe is rolled back);
    // the commit is the last unlink.
    std::size_t commit = events.size();
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i] == "unlink " + db + "-journal") commit = i;
    ASSERT_LT(commit, events.size()) << all.str();
    EXPECT_LT(at("sync " + db), commit) << all.str();
    EXPECT_LT(at("sync " + folder, commit), events.size()) << all.str();
}

}  // namespace
}  // namespace tw
