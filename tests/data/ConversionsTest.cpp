/*
 * Feeds literal texts to parseInt32, parseBool and dropLineBreaks and compares what comes back.
 * The tests share no state and need no files, so their order doesn't matter.
 */
#include "data/Conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

TEST(ConversionsTest, ParseInt32) {
    struct Case {
        std::string text;
        std::optional<int32_t> want;
    };
    // Both ends of the range are tested with their neighbours: 2147483647 passes and 2147483648
    // gives no value, so overflow is refused, not wrapped or clamped. Spaces and tabs around a
    // number are skipped, a line break isn't.
    const std::vector<Case> cases = {
        {"12", 12},
        {" 12 ", 12},
        {"\t-3\t", -3},
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"1 2", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"\n12", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseInt32(c.text), c.want) << '"' << c.text << '"';
    }
}

TEST(ConversionsTest, ParseBoolIsTrueOnlyForTrue) {
    EXPECT_TRUE(parseBool("true"));
    // The match is exact: another case or one space of padding is enough to make it false.
    for (const char* text : {"TRUE", "True", "1", "yes", "false", "", " true", "true "}) {
        EXPECT_FALSE(parseBool(text)) << '"' << text << '"';
    }
}

TEST(ConversionsTest, DropLineBreaks) {
    struct Case {
        std::string text;
        std::string want;
    };
    // Breaks vanish without a space in their place, so "a\nb" joins to "ab".
    const std::vector<Case> cases = {
        {"{\r\n\"a\": 1\r\n}", "{\"a\": 1}"},
        {"a\nb\rc\r\n\n", "abc"},
        {"\xEF\xBB\xBF{\n}", "{}"},
        {"\n\xEF\xBB\xBF", "\xEF\xBB\xBF"},  // only a leading mark is dropped
        {"a b\tc", "a b\tc"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dropLineBreaks(c.text), c.want) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace tw
