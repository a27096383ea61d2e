#pragma once
// `levelcheck generate`: the design layer's generator on the command line,
// writing the level documents it makes and printing their figures; and
// `levelcheck daily`, the daily levels of given dates.

#include <ostream>
#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace tw::levelcheck {

/// Adds `levelcheck generate --section S [--kind K] [--seed N] [--count K]
/// [--out DIR|-] [--name NAME] [spec options]` to `levelcheck`: when chosen
/// it makes K levels from seeds N, N+1, ..., writes each as DIR/NAME (the
/// names counting up: lv2_5, lv2_6, ...) or to the standard output, prints
/// one line of figures a level, and sets `status` (1 when a seed gave no
/// level).
void addGenerate(CLI::App& levelcheck, std::ostream& out, std::ostream& err, int& status);

/// Adds `levelcheck daily DATE...`: the daily level of each date, printed
/// as the golden list tests/fixtures/daily-golden.json is written (each date
/// and its level's hash); `status` 1 when a date gave no level.
void addDaily(CLI::App& levelcheck, std::ostream& out, std::ostream& err, int& status);

}  // namespace tw::levelcheck
