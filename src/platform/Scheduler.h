#pragma once
// Delayed and repeating calls on play time, named after the operation they
// run so that they can be cancelled by that name, and step-wise routines
// advanced once per frame. Both belong to one screen and end with it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw {

class Scheduler {
public:
    /// Runs `fn` once, `delay` seconds of play time from now.
    void schedule(const std::string& name, double delay, std::function<void()> fn);
    /// Runs `fn` first after `firstDelay` seconds, then every `period` seconds.
    void scheduleRepeating(const std::string& name, double firstDelay, double period, std::function<void()> fn);
    /// Removes every pending call registered under `name`.
    void cancel(const std::string& name);
    /// True while a call of that name is pending.
    bool isScheduled(const std::string& name) const;
    /// Moves play time on and runs the calls that fall due, earliest first.
    /// A call registered while this runs is due no earlier than the next advance.
    void advance(double dt);
    double now() const { return now_; }
    /// Play time until the earliest pending call falls due (0 when one is
    /// overdue); infinity when nothing is pending.
    double untilNextDue() const;

private:
    struct Call {
        std::string name;
        double due;
        double period;  // 0: once
        std::uint64_t order;
        std::function<void()> fn;
        bool cancelled = false;
    };
    std::vector<std::shared_ptr<Call>> calls_;
    double now_ = 0;
    std::uint64_t nextOrder_ = 0;
};

/// Work that goes on over several frames: step() is called once per frame
/// and returns true when the work is finished.
class Routine {
public:
    virtual ~Routine() = default;
    virtual bool step() = 0;
};

class Routines {
public:
    /// Adds a routine; it is first stepped in the next frame.
    Routine& start(std::unique_ptr<Routine> routine);
    /// Steps each routine once and drops the finished ones.
    void stepAll();
    std::size_t count() const { return running_.size() + starting_.size(); }

private:
    std::vector<std::unique_ptr<Routine>> running_;
    std::vector<std::unique_ptr<Routine>> starting_;
};

}  // namespace tw
