/*
 * Runs the level editor's verdict jobs, keeping only the newest request. The web build steps the
 * job inside poll(); the desktop build hands it to a thread that sleeps until a request or the
 * stop flag wakes it. There the mutex guards the pending level, the finished verdict and the
 * flags, while the job itself is touched by the thread alone.
 */
#include "design/VerdictWorker.h"

namespace tw::design {

#ifdef __EMSCRIPTEN__

VerdictWorker::VerdictWorker() = default;

VerdictWorker::~VerdictWorker() = default;

void VerdictWorker::request(const LevelDoc& level) { pending_ = level; }

std::optional<EditorVerdict> VerdictWorker::poll(std::chrono::microseconds slice) {
    // A job half done for a level edited since is dropped: its verdict is
    // of a level nobody looks at any more.
    if (pending_) {
        job_ = std::make_unique<VerdictJob>(*pending_);
        pending_.reset();
    }
    // An unfinished job stays in job_, and the next poll() carries on from there.
    if (!job_ || !job_->step(solve::Deadline::in(slice))) return std::nullopt;
    std::optional<EditorVerdict> out = job_->result();
    job_.reset();
    return out;
}

bool VerdictWorker::busy() const { return pending_ || job_; }

void VerdictWorker::settle() {
    pending_.reset();
    job_.reset();
}

#else

VerdictWorker::VerdictWorker() : thread_([this] { run(); }) {}

VerdictWorker::~VerdictWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    thread_.join();
}

void VerdictWorker::request(const LevelDoc& level) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = level;
        // A finished verdict not yet polled belongs to the older level, so it goes too.
        ready_.reset();
    }
    wake_.notify_all();
}

std::optional<EditorVerdict> VerdictWorker::poll(std::chrono::microseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A verdict made while a newer level waited is of a level nobody looks
    // at any more.
    if (pending_) return std::nullopt;
    std::optional<EditorVerdict> out;
    out.swap(ready_);
    return out;
}

bool VerdictWorker::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_ || running_ || ready_;
}

void VerdictWorker::settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Cleared before the wait, or the thread would go straight on to another job. The verdict is
    // cleared after it, because the job being waited for may still leave one.
    pending_.reset();
    idle_.wait(lock, [this] { return !running_; });
    ready_.reset();
}

void VerdictWorker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) return;
        job_ = std::make_unique<VerdictJob>(*pending_);
        pending_.reset();
        running_ = true;
        // The solve runs unlocked so that request(), poll() and busy() never wait for it.
        lock.unlock();
        job_->step();
        lock.lock();
        running_ = false;
        if (!pending_) ready_ = job_->result();
        job_.reset();
        idle_.notify_all();
    }
}

#endif

}  // namespace tw::design
