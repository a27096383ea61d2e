#pragma once
// The subcommands of `levelcheck`. Each takes the arguments after its own
// name, writes its results to `out` and its complaints to `err`, and returns
// the exit status, so the tests run them exactly as the tool does.

#include <ostream>
#include <string>
#include <vector>

namespace tw::levelcheck {

/// Exit status for a command line or input the tool cannot work with.
constexpr int kUsageError = 2;

/// The usage text, one subcommand a line.
std::string usage();

/// `levelcheck templates`: the tile template table as JSON.
int runTemplates(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// `levelcheck validate FILE...`: one line per file, "FILE: ok" or
/// "FILE: <why>"; 1 when any file fails.
int runValidate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// `levelcheck simulate FILE [--turn CELL]... [--frames N]`: builds the
/// level, runs N frames, taps the cells in order with N frames after each,
/// and prints the outcome and every tile as one JSON object.
int runSimulate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// `levelcheck code FILE...`: each level's link code, one a line in the
/// order of the files, for `#play=CODE` and `tarnwell --play CODE`; a file
/// that fails is named on `err`, has no line, and makes the status 1.
int runCode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The whole tool: `args` are the words after the program's name.
int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tw::levelcheck
