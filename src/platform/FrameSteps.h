#pragma once
// The play time a paced frame loop moves on by. Each frame steps whole
// display periods: the measured time since the last frame, with what the
// last steps left over, rounded to the nearest whole number of periods (at
// least one). A part turning at a steady speed then comes back to exactly
// the same angles turn after turn, so the pixels drawn at each angle can be
// kept; and what the rounding leaves is carried on, so timers keep to the
// wall clock.

#include <algorithm>
#include <cmath>

namespace tw {

class FrameSteps {
public:
    /// `period`: the display's frame interval; `longestStall`: the most one
    /// frame may move play time on by when the loop was held up (a dragged
    /// window, a debugger), so a stall does not fast-forward the timers.
    FrameSteps(double period, double longestStall)
        : period_(period), mostPeriods_(std::max(1.0, std::floor(longestStall / period + 1e-9))),
          longestStall_(longestStall) {}

    /// The step of a frame that began `measured` seconds after the last one.
    double next(double measured) {
        const double owed = std::max(measured, 0.0) + carry_;
        double periods = std::max(1.0, std::round(owed / period_));
        if (periods > mostPeriods_) {
            // A stall: its time is skipped, not made up later.
            carry_ = 0;
            return mostPeriods_ * period_;
        }
        // Never more than half a period either way, whatever came before.
        carry_ = std::clamp(owed - periods * period_, -period_ / 2, period_ / 2);
        return periods * period_;
    }

    /// The step of the first frame after the loop waited `waited` seconds
    /// for input or a timer: the whole time since the last frame, so the
    /// timer that ended the wait falls due now. Nothing turns while the loop
    /// waits, so no angle leaves its steps.
    double afterWait(double measured, double waited) {
        carry_ = 0;
        return std::clamp(measured, 0.0, waited + longestStall_);
    }

    double period() const { return period_; }

private:
    double period_;
    double mostPeriods_;
    double longestStall_;
    double carry_ = 0;
};

}  // namespace tw
