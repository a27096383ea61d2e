#pragma once
// The level editor's verdict away from the frames. On the desktop one
// thread, made with the worker and kept for the screen's life, runs each
// verdict job to its end; the web page has no threads, so there the same
// job runs in slices between frames. Either way a newer request replaces
// one not yet started, so a quick run of edits costs one verdict, not one
// an edit.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "design/EditorVerdict.h"

namespace tw::design {

class VerdictWorker {
public:
    VerdictWorker();
    /// Waits for the verdict in hand, if any, and ends the thread.
    ~VerdictWorker();
    VerdictWorker(const VerdictWorker&) = delete;
    VerdictWorker& operator=(const VerdictWorker&) = delete;

    /// Asks for the verdict on `level`.
    void request(const LevelDoc& level);
    /// Called once a frame: on the web page works for at most `slice` on
    /// the job in hand; on the desktop only looks. The verdict on the newest
    /// level asked for, once ready and not given before; none otherwise.
    std::optional<EditorVerdict> poll(std::chrono::microseconds slice = std::chrono::milliseconds(8));
    /// Whether a verdict is still to come.
    bool busy() const;
    /// Waits until no job runs: the worker's jobs own catalogue entry 0, so
    /// a screen that loads a level waits here first. Pending requests and
    /// a verdict not yet polled are dropped; request() again afterwards.
    void settle();

private:
    std::optional<LevelDoc> pending_;
    std::unique_ptr<VerdictJob> job_;  // the one in hand
#ifndef __EMSCRIPTEN__
    void run();
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<EditorVerdict> ready_;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
#endif
};

}  // namespace tw::design
