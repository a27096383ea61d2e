#include "platform/sdl/WorkerPool.h"

#include <atomic>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace tw {

namespace {
std::atomic<std::uint64_t> started{0};
}  // namespace

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

unsigned WorkerPool::usableCpus() {
#ifdef __EMSCRIPTEN__
    return 1;
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
#else
    return std::max(1u, std::thread::hardware_concurrency());
#endif
}

std::uint64_t WorkerPool::threadsStarted() { return started.load(); }

bool WorkerPool::run(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (workers_.empty()) {
            const std::size_t n = threads();
            if (n == 0) return false;
            for (std::size_t i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
            started += n;
        }
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
        if (stop_) return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace tw
