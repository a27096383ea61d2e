#include "platform/CommandLine.h"

#include <algorithm>
#include <utility>

#include "platform/Numbers.h"

namespace tw {

CommandLine::CommandLine(std::string program) : app_("", program), program_(std::move(program)) {
    // Each program prints its own usage text; the help flag only says it
    // was asked for.
    app_.set_help_flag();
    app_.add_flag("-h,--help", help_);
    // Unknown words are collected and named in our own words below.
    app_.allow_extras();
    // As every program read its options before: the last one given counts.
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Until rest() says otherwise, loose words land here and are refused.
    app_.add_option("rest-of-the-words", restSink_);
}

void CommandLine::value(const std::string& name, std::string& to, std::string needs) {
    app_.add_option(name, to);
    needs_[name] = std::move(needs);
}

void CommandLine::values(const std::string& name, std::vector<std::string>& to, std::string needs) {
    // One value per occurrence: `--turn 7 file` leaves the file alone.
    app_.add_option(name, to)->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    needs_[name] = std::move(needs);
}

void CommandLine::flag(const std::string& name, bool& to) { app_.add_flag(name, to); }

void CommandLine::rest(std::vector<std::string>& to) {
    app_.remove_option(app_.get_option("rest-of-the-words"));
    app_.add_option("rest-of-the-words", to);
    takesRest_ = true;
}

bool CommandLine::parse(const std::vector<std::string>& words, std::ostream& err) {
    // CLI11 takes its words last first.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app_.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        // "--turn: 1 required TEXT missing": the option's name leads.
        const std::string what = e.what();
        const std::string name = what.substr(0, what.find(':'));
        const auto needs = needs_.find(name);
        err << program_ << ": " << name << " needs " << (needs == needs_.end() ? "a value" : needs->second) << "\n";
        return false;
    } catch (const CLI::ParseError& e) {
        err << program_ << ": " << e.what() << "\n";
        return false;
    }
    if (help_) return true;
    for (const std::string& word : app_.remaining()) {
        if (word == "--") continue;
        if (word.size() > 1 && word[0] == '-') {
            err << program_ << ": unknown option " << word << "\n";
            return false;
        }
    }
    if (!takesRest_ && !restSink_.empty()) {
        err << program_ << ": unexpected argument " << restSink_.front() << "\n";
        return false;
    }
    return true;
}

bool CommandLine::parse(int argc, char** argv, std::ostream& err) {
    return parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), err);
}

std::optional<int> intIn(std::string_view text, int lo, int hi) {
    const auto n = parseInt32(text);
    if (!n || *n < lo || *n > hi) return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<Size> sizeIn(std::string_view text, int lo, int hi) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = intIn(text.substr(0, x), lo, hi), h = intIn(text.substr(x + 1), lo, hi);
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
}

}  // namespace tw
