#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sdl/WorkerPool.h"

using namespace tw;

// The renderer's threads are started once: however many frames and
// levels hand work to the pool, every task runs, on the pool's own
// threads, and no thread is started after the first task.
TEST(WorkerPool, StartsItsThreadsOnceAndRunsEveryTask) {
    WorkerPool pool;
    if (pool.threads() == 0) GTEST_SKIP() << "one CPU: the pool has no threads and the work stays in the frame";
    EXPECT_LE(pool.threads(), 4u);
    EXPECT_LT(pool.threads(), WorkerPool::usableCpus());
    const std::uint64_t before = WorkerPool::threadsStarted();
    constexpr int kTasks = 500;
    std::mutex mutex;
    std::condition_variable done;
    int ran = 0;
    std::set<std::thread::id> threads;
    for (int i = 0; i < kTasks; ++i)
        ASSERT_TRUE(pool.run([&] {
            std::lock_guard lock(mutex);
            ++ran;
            threads.insert(std::this_thread::get_id());
            done.notify_all();
        }));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return ran == kTasks; }));
    EXPECT_EQ(WorkerPool::threadsStarted() - before, pool.threads());
    EXPECT_LE(threads.size(), pool.threads());
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}
