/*
 * Turns a program's words into a go-ahead or an exit status, and supplies the checks its options
 * carry. Both read overloads end in one CLI11 parse, whose exceptions become that status. The
 * validators wrap plain parsers such as intIn and sizeIn, so an option and a direct caller accept
 * the same texts. A validator answers with an empty string to accept; any other text is the
 * complaint the failure message prints.
 */
#include "platform/CommandLine.h"

#include <algorithm>
#include <utility>

#include "platform/Numbers.h"

namespace tw {

CommandLine::CommandLine(std::string program, std::string description)
    : CLI::App(std::move(description), std::move(program)) {
    // As every program read its options before: the last one given counts.
    option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // One line, led by the program and the command being read, instead of
    // CLI11's two.
    failure_message([](const CLI::App* app, const CLI::Error& e) {
        std::string name = app->get_name();
        // Follows the last command parsed at each level down; nameless ones add nothing to the
        // prefix.
        for (auto chosen = app->get_subcommands(); !chosen.empty(); chosen = chosen.back()->get_subcommands())
            if (!chosen.back()->get_name().empty()) name += " " + chosen.back()->get_name();
        return name + ": " + e.what() + "\n";
    });
}

std::optional<int> CommandLine::read(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    // CLI11 takes its words last first.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a help request as an exception too, with status 0; its various error codes
        // all become one.
        const int status = exit(e, out, err);
        return status == 0 ? 0 : kCommandLineError;
    }
    return std::nullopt;
}

std::optional<int> CommandLine::read(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // With argc 0 the range is empty instead of starting past its end.
    return read(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), out, err);
}

CLI::Validator wholeNumber(int lo, int hi) {
    const std::string range = "from " + std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, range](std::string& text) {
            const auto n = intIn(text, lo, hi);
            if (!n) return "\"" + text + "\" is not a whole number " + range;
            // CLI11 converts this rewritten text, so 007 goes on as 7.
            text = std::to_string(*n);
            return std::string();
        },
        "");
}

CLI::Validator sizeText(int lo, int hi) {
    return CLI::Validator(
        [lo, hi](std::string& text) {
            // The text stays as typed, so whoever needs the numbers calls sizeIn again.
            if (sizeIn(text, lo, hi)) return std::string();
            return "\"" + text + "\" is not WIDTHxHEIGHT, each from " + std::to_string(lo) + " to " +
                   std::to_string(hi);
        },
        "");
}

CLI::Validator accepts(std::function<bool(const std::string&)> ok, std::string why) {
    // The reason must not be empty, or a refusal would read as acceptance.
    return CLI::Validator(
        [ok = std::move(ok), why = std::move(why)](std::string& text) { return ok(text) ? std::string() : why; }, "");
}

std::optional<int> intIn(std::string_view text, int lo, int hi) {
    const auto n = parseInt32(text);
    if (!n || *n < lo || *n > hi) return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<Size> sizeIn(std::string_view text, int lo, int hi) {
    // Splits at the first x: 1x2x3 leaves 2x3 as the height, which is no whole number.
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = intIn(text.substr(0, x), lo, hi), h = intIn(text.substr(x + 1), lo, hi);
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
}

}  // namespace tw
