#pragma once
// `levelcheck generate`: the design layer's generator on the command line,
// writing the level documents it makes and printing their figures; and
// `levelcheck daily`, the daily levels of given dates.

#include <ostream>
#include <string>
#include <vector>

namespace tw::levelcheck {

/// `levelcheck generate --section S [--seed N] [--count K] [--out DIR|-]
/// [--name NAME] [spec options]`: makes K levels from seeds N, N+1, ...,
/// writes each as DIR/NAME (the names counting up: lv2_5, lv2_6, ...) or to
/// the standard output, and prints one line of figures a level. 1 when a
/// seed gave no level.
int runGenerate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// `levelcheck daily DATE...`: the daily level of each date, printed as
/// the golden list tests/fixtures/daily-golden.json is written (each date
/// and its level's hash). 1 when a date gave no level.
int runDaily(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tw::levelcheck
