#pragma once
// The renderer's worker threads: started once, the first time there is
// work for them, and kept until the renderer goes, so that a frame or a
// level never pays for starting threads.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
    /// at most: a few large pictures (a backdrop, a panel) set the time a
    /// screen's first frame takes, and more threads would wait.
    std::size_t threads() const { return threadsFor(usableCpus()); }

    /// Runs `task` on one of the pool's threads, in the order given; false
    /// (and `task` not run) when the pool has no threads.
    bool run(std::function<void()> task);

    /// The CPUs this process may run on: its affinity mask, which a
    /// container or `taskset` narrows while the machine's count does not.
    static unsigned usableCpus();

    /// Threads started by every pool since the program began.
    static std::uint64_t threadsStarted();

private:
    static std::size_t threadsFor(unsigned cpus) { return cpus > 1 ? std::min<std::size_t>(cpus - 1, 4) : 0; }
    void work();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

}  // namespace tw
