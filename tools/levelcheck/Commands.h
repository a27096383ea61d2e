#pragma once
// The command line of `levelcheck`, one subcommand per job, so the tests
// run the tool exactly as a level maker does.

#include <ostream>
#include <string>
#include <vector>

namespace tw::levelcheck {

/// Exit status for a command line or input the tool cannot work with.
constexpr int kUsageError = 2;

/// The whole tool: `args` are the words after the program's name. Each
/// command writes its results to `out` and its complaints to `err`; the
/// usage text (`--help`, or no words at all) lists them.
int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tw::levelcheck
