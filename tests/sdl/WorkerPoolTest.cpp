#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sdl/WorkerPool.h"

using namespace tw;

// The renderer's threads are started once: however many rounds of work
// the pool is given, every task runs once, on the pool's own threads while
// the caller does its own part, and no thread starts after the first round.
TEST(WorkerPool, StartsItsThreadsOnceAndRunsEveryTaskOnce) {
    WorkerPool pool;
    if (pool.threads() == 0) GTEST_SKIP() << "one CPU: the pool has no threads and the work stays with the caller";
    EXPECT_LE(pool.threads(), 4u);
    EXPECT_LT(pool.threads(), WorkerPool::usableCpus());
    const std::uint64_t before = WorkerPool::threadsStarted();
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int round = 0; round < 50; ++round) {
        std::vector<std::atomic<int>> ran(17);
        std::vector<std::function<void()>> tasks;
        for (std::size_t i = 0; i < ran.size(); ++i)
            tasks.emplace_back([&, i] {
                ++ran[i];
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            });
        bool meanwhile = false;
        pool.runAll(tasks, [&] { meanwhile = true; });
        EXPECT_TRUE(meanwhile);
        for (const auto& r : ran) ASSERT_EQ(r.load(), 1) << "round " << round;
    }
    EXPECT_EQ(WorkerPool::threadsStarted() - before, pool.threads());
    EXPECT_LE(threads.size(), pool.threads());
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}
