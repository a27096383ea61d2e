#pragma once
// When a slice of solving work has to stop, so the frame can be drawn.

#include <chrono>

namespace tw::solve {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    /// No deadline: the work runs to its end.
    Deadline() = default;
    explicit Deadline(Clock::time_point at) : at_(at), bounded_(true) {}
    static Deadline in(std::chrono::microseconds slice) { return Deadline(Clock::now() + slice); }

    /// The sooner of this deadline and `slice` from now: a piece of work
    /// with a budget of its own inside a caller's slice.
    Deadline within(std::chrono::microseconds slice) const {
        const Clock::time_point mine = Clock::now() + slice;
        return Deadline(bounded_ && at_ < mine ? at_ : mine);
    }

    /// Reads the clock only every few calls: the callers ask once per search
    /// node, which is far finer than a frame.
    bool passed(int every = 64) const {
        if (!bounded_) return false;
        if (++calls_ % every != 0) return false;
        return Clock::now() >= at_;
    }

private:
    Clock::time_point at_{};
    bool bounded_ = false;
    mutable int calls_ = 0;
};

}  // namespace tw::solve
