#include "platform/Scheduler.h"

#include <algorithm>
#include <limits>

namespace tw {

namespace {
// Play time adds up frame times, so a delay of exactly one second must not
// slip a frame because sixty sixtieths come to 0.9999999.
constexpr double kEpsilon = 1e-7;
}  // namespace

void Scheduler::schedule(const std::string& name, double delay, std::function<void()> fn) {
    calls_.push_back(std::make_shared<Call>(Call{name, now_ + delay, 0, nextOrder_++, std::move(fn)}));
}

void Scheduler::scheduleRepeating(const std::string& name, double firstDelay, double period,
                                  std::function<void()> fn) {
    calls_.push_back(std::make_shared<Call>(Call{name, now_ + firstDelay, period > 0 ? period : 0, nextOrder_++, std::move(fn)}));
}

void Scheduler::cancel(const std::string& name) {
    for (auto& call : calls_)
        if (call->name == name) call->cancelled = true;
    std::erase_if(calls_, [](const auto& c) { return c->cancelled; });
}

bool Scheduler::isScheduled(const std::string& name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const auto& c) { return !c->cancelled && c->name == name; });
}

double Scheduler::untilNextDue() const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& call : calls_)
        if (!call->cancelled) next = std::min(next, std::max(0.0, call->due - now_));
    return next;
}

void Scheduler::advance(double dt) {
    now_ += dt;
    const std::uint64_t registeredBefore = nextOrder_;
    for (;;) {
        // The earliest due call among those that existed when this advance began.
        std::shared_ptr<Call> next;
        for (auto& call : calls_) {
            if (call->cancelled || call->order >= registeredBefore || call->due > now_ + kEpsilon) continue;
            if (!next || call->due < next->due || (call->due == next->due && call->order < next->order)) next = call;
        }
        if (!next) break;
        if (next->period > 0) {
            next->due += next->period;
        } else {
            next->cancelled = true;
        }
        // Keep the call alive while it runs even if it cancels itself.
        auto keep = next;
        keep->fn();
        std::erase_if(calls_, [](const auto& c) { return c->cancelled; });
    }
}

Routine& Routines::start(std::unique_ptr<Routine> routine) {
    starting_.push_back(std::move(routine));
    return *starting_.back();
}

void Routines::stepAll() {
    for (auto& r : starting_) running_.push_back(std::move(r));
    starting_.clear();
    // Index loop: a step may start new routines, which wait in starting_.
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (running_[i] && running_[i]->step()) running_[i].reset();
    }
    std::erase_if(running_, [](const auto& r) { return !r; });
}

}  // namespace tw
