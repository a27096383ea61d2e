#pragma once
// The one command-line reader of the game and its tools (the desktop game,
// drive, levelcheck, level-service): CLI11, used as it is meant to be. Each
// program describes its options on a CommandLine, a CLI::App, with their
// help text, group and check, and CLI11 writes the usage text from them and
// refuses a bad word. What this adds is the same habits everywhere: the
// last of a repeated option counts, `-h`/`--help` prints the usage on the
// standard output, and a mistake is one line "PROGRAM: what is wrong".
//
// Whole numbers go through wholeNumber(), which reads them with
// std::from_chars (decimal only, nothing around them) before CLI11 stores
// them.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace tw {

class CommandLine : public CLI::App {
public:
    /// `program` starts every complaint: "levelcheck simulate", "drive".
    CommandLine(std::string program, std::string description);

    /// Reads the words after the program's name. Empty when the program
    /// goes on; otherwise it ends with the status returned: 0 after the
    /// usage text on `out` (for --help), 2 after one line on `err`.
    std::optional<int> read(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
    std::optional<int> read(int argc, char** argv, std::ostream& out, std::ostream& err);
};

/// Exit status for words a program cannot work with.
constexpr int kCommandLineError = 2;

/// Accepts a whole decimal number from lo to hi and hands it on as CLI11
/// reads numbers.
CLI::Validator wholeNumber(int lo, int hi);
/// Accepts "WIDTHxHEIGHT", both whole numbers from lo to hi.
CLI::Validator sizeText(int lo, int hi);
/// Accepts the values `ok` takes; refuses the others, saying `why`.
CLI::Validator accepts(std::function<bool(const std::string&)> ok, std::string why);

/// A whole decimal number from lo to hi (std::from_chars, nothing around
/// it), or nothing.
std::optional<int> intIn(std::string_view text, int lo, int hi);

/// "WIDTHxHEIGHT", both whole numbers from lo to hi.
struct Size {
    int width = 0, height = 0;
};
std::optional<Size> sizeIn(std::string_view text, int lo, int hi);

}  // namespace tw
