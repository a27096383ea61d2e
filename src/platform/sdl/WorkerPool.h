#pragma once
// The renderer's worker threads: started once, the first time there is
// work for them, and kept until the renderer goes, so that a frame or a
// screen never pays for starting threads.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tw {

class WorkerPool {
public:
    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// The threads the pool runs: one for each CPU this process may use
    /// beside the caller's own (none on one CPU, or in the browser), four
    /// at most: a few large pictures set the time, and more would wait.
    std::size_t threads() const;

    /// Runs every task, each once, on the pool's threads, and returns when
    /// all have run; on the caller's own thread when the pool has none.
    /// `meanwhile` runs on the caller's thread while they do.
    void runAll(const std::vector<std::function<void()>>& tasks, const std::function<void()>& meanwhile = {});

    /// The CPUs this process may run on: its affinity mask, which a
    /// container or `taskset` narrows while the machine's count does not.
    static unsigned usableCpus();

    /// Threads started by every pool since the program began.
    static std::uint64_t threadsStarted();

private:
    void work();
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::vector<std::function<void()>>* tasks_ = nullptr;
    std::size_t next_ = 0, running_ = 0;
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

}  // namespace tw
