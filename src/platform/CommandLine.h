#pragma once
// The one command-line reader of the game and its tools (the desktop game,
// drive, levelcheck, level-service), over CLI11. Every program reads its
// words the same way: `--name VALUE` or `--name=VALUE`, repeatable options
// where a program allows them, `-h`/`--help` for the program's own usage
// text, and a mistake said in one line that names the word at fault.
//
// Values are kept as the text given and checked by the program afterwards
// with intIn() and sizeIn(), so every integer goes through std::from_chars
// and each program words its own range.

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace tw {

class CommandLine {
public:
    /// `program` starts every complaint: "levelcheck simulate", "drive".
    explicit CommandLine(std::string program);

    /// An option with one value; given twice, the last one counts.
    /// `needs` finishes "--name needs ..." when the value is missing.
    void value(const std::string& name, std::string& to, std::string needs = "a value");
    /// An option that may be given again and again, one value each time.
    void values(const std::string& name, std::vector<std::string>& to, std::string needs = "a value");
    /// An option without a value.
    void flag(const std::string& name, bool& to);
    /// The words that are not options, in order; without this call the
    /// program takes none.
    void rest(std::vector<std::string>& to);

    /// Reads the words after the program's (or the subcommand's) name. On a
    /// mistake, writes one line "PROGRAM: what is wrong" to `err` and
    /// returns false.
    bool parse(const std::vector<std::string>& words, std::ostream& err);
    bool parse(int argc, char** argv, std::ostream& err);

    /// True when the option was among the words, even with an empty value.
    bool given(const std::string& name) const { return app_.count(name) > 0; }
    /// True when -h or --help was among the words.
    bool helpAsked() const { return help_; }
    const std::string& program() const { return program_; }

private:
    CLI::App app_;
    std::string program_;
    bool help_ = false;
    bool takesRest_ = false;
    std::vector<std::string> restSink_;
    std::map<std::string, std::string> needs_;
};

/// A whole decimal number from lo to hi (std::from_chars, nothing around
/// it), or nothing.
std::optional<int> intIn(std::string_view text, int lo, int hi);

/// "WIDTHxHEIGHT", both whole numbers from lo to hi.
struct Size {
    int width = 0, height = 0;
};
std::optional<Size> sizeIn(std::string_view text, int lo, int hi);

}  // namespace tw
