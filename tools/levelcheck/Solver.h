#pragma once
// Solving and linting level documents: `levelcheck solve` and `levelcheck lint`.

#include <ostream>
#include <string>
#include <vector>

namespace tw::levelcheck {

/// Prints one JSON object per file; returns the exit status.
int runSolve(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);
/// Prints one line per finding; returns 1 when any finding is not a warning.
int runLint(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

}  // namespace tw::levelcheck
