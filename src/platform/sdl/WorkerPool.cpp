/*
 * Runs a batch of tasks on threads that outlive it. runAll publishes a pointer to the caller's
 * list and wakes the workers; each claims the next index under the mutex, then runs its task with
 * the mutex released, so tasks overlap. The last to finish wakes the caller, which must keep the
 * list alive until then.
 */
#include "platform/sdl/WorkerPool.h"

#include <algorithm>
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

std::size_t WorkerPool::threads() const {
    const unsigned cpus = usableCpus();
    // Eight CPUs give min(7, 4) = 4 threads and two give 1; one gives 0, which makes runAll do the
    // work on the caller's thread.
    return cpus > 1 ? std::min<std::size_t>(cpus - 1, 4) : 0;
}

unsigned WorkerPool::usableCpus() {
#ifdef __EMSCRIPTEN__
    return 1;
#else
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
#endif
}

std::uint64_t WorkerPool::threadsStarted() { return started.load(); }

void WorkerPool::runAll(const std::vector<std::function<void()>>& tasks, const std::function<void()>& meanwhile) {
    if (threads() == 0) {
        for (const auto& task : tasks) task();
        if (meanwhile) meanwhile();
        return;
    }
    std::unique_lock lock(mutex_);
    for (std::size_t i = workers_.size(); i < threads(); ++i) {
        workers_.emplace_back([this] { work(); });
        ++started;
    }
    tasks_ = &tasks;
    next_ = 0;
    lock.unlock();
    wake_.notify_all();
    if (meanwhile) meanwhile();
    lock.lock();
    // Both tests are needed: next_ reaches the size as soon as the last task is claimed, while
    // running_ still counts those not yet finished.
    done_.wait(lock, [this] { return next_ >= tasks_->size() && running_ == 0; });
    tasks_ = nullptr;
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (tasks_ && next_ < tasks_->size()); });
        if (stop_) return;
        const std::function<void()>& task = (*tasks_)[next_++];
        ++running_;
        lock.unlock();
        task();
        lock.lock();
        --running_;
        if (next_ >= tasks_->size() && running_ == 0) done_.notify_all();
    }
}

}  // namespace tw
