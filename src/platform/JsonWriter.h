#pragma once
// The one way this project writes JSON: RapidJSON's Writer escapes every
// string, writes every number and keeps (and, in a build with assertions,
// checks) the nesting of objects and arrays; this helper only lays the text
// out.
// Each object or array says how: spaced (", " between members and elements,
// ": " after a name, all on one line), tight (no spaces, for machines and
// short number lists), or lines (an array whose elements each start a new
// line, indented two spaces per such array around them).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class JsonWriter {
public:
    enum class Layout { Spaced, Tight, Lines };

    JsonWriter();
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& beginObject(Layout layout = Layout::Spaced);
    JsonWriter& endObject();
    JsonWriter& beginArray(Layout layout = Layout::Spaced);
    JsonWriter& endArray();

    /// The name of the next member of the open object.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(bool b);
    JsonWriter& value(int n);
    /// A measure such as a position: a whole number as one, anything else
    /// with at most three decimals, so a float's binary noise stays out.
    JsonWriter& value(float x);
    /// A value that is already JSON text, written as it is.
    JsonWriter& raw(std::string_view json);

    /// A member: key(name) then value(v).
    template <class T>
    JsonWriter& member(std::string_view name, const T& v) {
        return key(name).value(v);
    }
    /// A member whose value is an array of `items`, on one line.
    template <class T>
    JsonWriter& list(std::string_view name, const std::vector<T>& items, Layout layout = Layout::Spaced) {
        key(name).beginArray(layout);
        for (const T& item : items) value(static_cast<T>(item));
        return endArray();
    }

    /// The text written so far.
    std::string str() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// `text` as a JSON string literal, quotes included, escaped by the writer.
std::string jsonQuote(std::string_view text);

}  // namespace tw
