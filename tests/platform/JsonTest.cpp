/*
 * Checks the JSON reader and writer, partly against each other. The reader is driven by a table: a
 * text is parsed under limits, a node is picked, and its text or the error is compared. Values are
 * read as text, so numbers keep their spelling, and looking up something that is not there gives a
 * placeholder that can be looked into further. The later tests send quoted strings back through
 * the reader and compare the writer's output character by character.
 */
#include "platform/Json.h"
#include "platform/JsonWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tw {
namespace {

using Pick = std::function<JsonNode(const JsonNode&)>;

// One row of the table. Each field has a default, so a row names only what it is about, and a row
// without an error expects the parse to succeed.
struct JsonCase {
    const char* name = "";
    std::string text = {};
    Pick pick = {};                          // which node to read; the root when empty
    std::optional<std::string> want = {};    // its text, or nothing for no text
    bool absent = false;                     // the picked node is the placeholder
    std::string error = {};                  // non-empty: parsing fails with this prefix
    // The defaults are what the rows without limits are held to: 1048576 bytes and 64 levels, as
    // their messages say.
    JsonLimits limits = {};
};

// Builds the deeply nested texts. Unlike the count constructor of std::string it can repeat a
// piece of several characters, such as the start of an object with its member name.
std::string repeated(std::string_view piece, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += piece;
    }
    return result;
}

// Picks the first element of an array. On an object it gives the placeholder, even when the object
// has a member named "0".
JsonNode first(const JsonNode& root) { return root[0]; }

TEST(JsonTest, DocumentsReadAsText) {
    // Both limits include their own value: ["1234"] is exactly 8 bytes and passes, while one more
    // character fails. The default size is passed by two bytes, the quotes around 1048576 letters.
    // Seventy brackets are used in strings because that is more than the 64 levels allowed, so
    // counting them by mistake would fail the row. The unclosed arrays must report their depth and
    // not the missing ends.
    const std::vector<JsonCase> cases = {
        // Numbers are kept exactly as written.
        {.name = "string number", .text = R"({"n":"12"})", .pick = [](auto& r) { return r["n"]; }, .want = "12"},
        {.name = "bare number", .text = R"({"n":12})", .pick = [](auto& r) { return r["n"]; }, .want = "12"},
        {.name = "fraction", .text = "[1.5]", .pick = first, .want = "1.5"},
        {.name = "exponent", .text = "[1e3]", .pick = first, .want = "1e3"},
        {.name = "negative zero", .text = "[-0]", .pick = first, .want = "-0"},
        {.name = "tiny exponent", .text = "[1e-99999]", .pick = first, .want = "1e-99999"},
        {.name = "exponent past int", .text = "[0.5e-99999999999]", .pick = first, .want = "0.5e-99999999999"},
        // RapidJSON 1.1.0 range-checks positive exponents even when numbers are
        // kept as strings, so this is refused, cleanly.
        {.name = "huge exponent", .text = "[1e99999]", .error = "not JSON: Number too big"},
        {.name = "scalar root", .text = "42", .want = "42"},
        // Literals.
        {.name = "true", .text = "[true]", .pick = first, .want = "true"},
        {.name = "false", .text = "[false]", .pick = first, .want = "false"},
        {.name = "null", .text = "[null]", .pick = first, .want = "null"},
        // Strings decode their escapes.
        {.name = "escapes", .text = R"(["a\"b\\c\n\u00e9"])", .pick = first, .want = "a\"b\\c\n\xC3\xA9"},
        {.name = "escaped slash", .text = R"(["a\/b"])", .pick = first, .want = "a/b"},
        {.name = "containers have no text", .text = R"({"a":[1]})", .pick = [](auto& r) { return r["a"]; },
         .want = std::nullopt},
        // Absent members and elements, and chains through them.
        {.name = "absent member", .text = R"({"a":1})", .pick = [](auto& r) { return r["b"]; }, .absent = true},
        {.name = "member of array", .text = "[1]", .pick = [](auto& r) { return r["a"]; }, .absent = true},
        {.name = "past the end", .text = "[1]", .pick = [](auto& r) { return r[1]; }, .absent = true},
        {.name = "negative index", .text = "[1]", .pick = [](auto& r) { return r[-1]; }, .absent = true},
        {.name = "element of object", .text = R"({"0":1})", .pick = first, .absent = true},
        {.name = "element of scalar", .text = R"(["x"])", .pick = [](auto& r) { return r[0][0]; }, .absent = true},
        {.name = "chain on absent", .text = R"({"a":{"b":1}})",
         .pick = [](auto& r) { return r["x"]["b"][3]["c"]; }, .absent = true},
        {.name = "empty name", .text = R"({"":"e"})", .pick = [](auto& r) { return r[std::string_view()]; },
         .want = "e"},
        {.name = "deep lookup", .text = R"({"a":[{"b":"x"},{"b":"y"}]})",
         .pick = [](auto& r) { return r["a"][1]["b"]; }, .want = "y"},
        // Outer shape of the text.
        {.name = "byte-order mark", .text = "\xEF\xBB\xBF{\"a\":\"1\"}", .pick = [](auto& r) { return r["a"]; },
         .want = "1"},
        {.name = "multi-line", .text = "{\r\n  \"a\": [\n    7\n  ]\r\n}\n", .pick = [](auto& r) { return r["a"][0]; },
         .want = "7"},
        {.name = "empty", .text = "", .error = "empty document"},
        {.name = "only a mark and blanks", .text = "\xEF\xBB\xBF \n", .error = "empty document"},
        {.name = "not JSON", .text = "level 1", .error = "not JSON: Invalid value at offset 0"},
        {.name = "trailing comma", .text = "[1,]", .error = "not JSON: "},
        {.name = "trailing garbage", .text = "{} x", .error = "not JSON: "},
        {.name = "garbage after NUL", .text = std::string("{}\0x", 4), .error = "not JSON: "},
        // Limits.
        {.name = "at the size limit", .text = "[\"1234\"]", .pick = first, .want = "1234", .limits = {.maxBytes = 8}},
        {.name = "over the size limit", .text = "[\"12345\"]", .error = "document is larger than 8 bytes",
         .limits = {.maxBytes = 8}},
        {.name = "over the default size", .text = "\"" + std::string(1u << 20, 'a') + "\"",
         .error = "document is larger than 1048576 bytes"},
        {.name = "at the depth limit", .text = "[[[\"d\"]]]", .pick = [](auto& r) { return r[0][0][0]; },
         .want = "d", .limits = {.maxDepth = 3}},
        {.name = "over the depth limit", .text = "[[[[]]]]", .error = "nested deeper than 3 levels",
         .limits = {.maxDepth = 3}},
        {.name = "deep arrays", .text = repeated("[", 10000) + repeated("]", 10000),
         .error = "nested deeper than 64 levels"},
        {.name = "deep objects", .text = repeated("{\"a\":", 10000) + "1" + repeated("}", 10000),
         .error = "nested deeper than 64 levels"},
        {.name = "unclosed deep arrays", .text = repeated("[", 10000), .error = "nested deeper than 64 levels"},
        // Brackets inside strings are not nesting, and escapes decide where a string ends.
        {.name = "brackets after escaped quote", .text = "[\"\\\"" + repeated("[", 70) + "\"]", .pick = first,
         .want = "\"" + repeated("[", 70)},
        {.name = "nesting after escaped backslash", .text = "[\"\\\\\"," + repeated("[", 70) + repeated("]", 70) + "]",
         .error = "nested deeper than 64 levels"},
    };

    // The trace adds the row's name to each failure, as all rows share the same few checks.
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<JsonDocument> doc = JsonDocument::parse(c.text, &error, c.limits);
        // Without somewhere to put the reason, the outcome is the same.
        EXPECT_EQ(JsonDocument::parse(c.text, nullptr, c.limits).has_value(), doc.has_value());
        // Only the start of the message is compared, so a row can leave out the parser's own
        // wording and offset. substr also copes with a message shorter than the expected text,
        // including an empty one.
        if (!c.error.empty()) {
            EXPECT_FALSE(doc.has_value());
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << "whole message: " << error;
            continue;
        }
        // A row that should parse but does not ends the whole test here, since reading the root of
        // an empty optional would be undefined.
        ASSERT_TRUE(doc.has_value()) << error;
        // The node points into the document's tree, so doc has to live until both checks below are
        // done.
        const JsonNode node = c.pick ? c.pick(doc->root()) : doc->root();
        // A container and a placeholder both have no text, so the text alone could not tell them
        // apart. Rows that expect the placeholder leave want unset, which checks that it has no
        // text either.
        EXPECT_EQ(node.isAbsent(), c.absent);
        EXPECT_EQ(node.text(), c.want);
    }
}

// The node is taken before the move and used after it, when the optional that first held the
// document has been emptied. If nodes pointed at the document object itself, they would be left
// dangling.
TEST(JsonTest, NodesKnowTheirShapeAndOutliveAMove) {
    std::optional<JsonDocument> parsed = JsonDocument::parse(R"({"cells":[1,"two",null],"name":"tarn"})");
    ASSERT_TRUE(parsed.has_value());
    const JsonNode cells = parsed->root()["cells"];

    // The tree lives behind the document, so nodes survive moving it.
    JsonDocument moved = std::move(*parsed);
    // Destroys the moved-from document, so a node that still relied on it could not pass by luck.
    parsed.reset();

    EXPECT_TRUE(moved.root().isObject());
    EXPECT_TRUE(cells.isArray());
    EXPECT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1].textOr(), "two");
    // A null in the text counts as a scalar that is present, unlike a missing member, which is
    // neither a scalar nor an object.
    EXPECT_TRUE(cells[2].isScalar());
    // Asking a string for its size gives 0 and not its length, as size counts elements. A missing
    // member gives the fallback text.
    EXPECT_EQ(moved.root()["name"].size(), 0u);
    EXPECT_EQ(moved.root()["gone"].textOr("fallback"), "fallback");
    EXPECT_FALSE(moved.root()["gone"].isScalar());
    EXPECT_FALSE(moved.root()["gone"].isObject());
}

// What the tools write must read back as the same text, whatever a file
// or node name holds.
TEST(JsonQuoteTest, QuotedTextReadsBackUnchanged) {
    // The list holds what must be escaped: quotes, backslashes, line ends, tabs and other control
    // characters. The text with a NUL has its length given, 3 + 1 + 4 = 8, or it would end after
    // "nul". The accented letter is two bytes of UTF-8 and must come back as the same two.
    const std::vector<std::string> texts = {
        "", "plain", "lv1_1", "say \"hi\"", "back\\slash", "two\nlines", "tab\there", "cr\rlf",
        std::string("nul\0byte", 8), "\x01\x1f", "caf\xc3\xa9",
    };
    for (const std::string& t : texts) {
        std::string error;
        // The quoted text is wrapped in an array so that it is read as a value inside a document,
        // the way the tools' files hold it.
        auto doc = JsonDocument::parse("[" + jsonQuote(t) + "]", &error);
        ASSERT_TRUE(doc.has_value()) << jsonQuote(t) << ": " << error;
        // The fallback differs from every text in the list, so the empty string cannot pass when
        // the node has no text at all.
        EXPECT_EQ(doc->root()[std::size_t{0}].textOr("<none>"), t) << jsonQuote(t);
    }
}

// The layouts the tools' outputs are read and diffed in, and names escaped
// as values are.
TEST(JsonWriterTest, LaysOutEachContainerAsAsked) {
    using L = JsonWriter::Layout;
    JsonWriter out;
    // A key may be given apart from its value, as for "rows", and the container begun next becomes
    // that member. 0.5 is exact in binary, so its text has no rounding digits.
    out.beginObject().member("say \"x\"", 1).member("f", 0.5f).key("rows").beginArray(L::Lines);
    out.beginObject(L::Tight).member("a", true).list("v", std::vector<int>{1, 2}, L::Tight).endObject();
    out.beginArray(L::Lines).value("in").endArray();
    // An empty Lines array must come out as [] on the spot, with no line break between the
    // brackets.
    out.beginArray(L::Lines).endArray();
    // The first call closes "rows", so "s" lands in the outer object and goes on along its line. A
    // vector of bool hands out proxies instead of real bools, and these must still be written as
    // true and false.
    out.endArray().list("s", std::vector<bool>{true, false}).endObject();
    EXPECT_EQ(out.str(),
              "{\"say \\\"x\\\"\": 1, \"f\": 0.5, \"rows\": [\n"
              "  {\"a\":true,\"v\":[1,2]},\n"
              "  [\n"
              "    \"in\"\n"
              "  ],\n"
              "  []\n"
              "], \"s\": [true, false]}");
    // A layout could match the expected text and still not be JSON, so the reader has the last
    // word.
    EXPECT_TRUE(JsonDocument::parse(out.str()).has_value());
}

}  // namespace
}  // namespace tw
