#include "platform/JsonWriter.h"

#include <cmath>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace tw {

namespace {

// RapidJSON's Writer with its scalar writers in reach; the punctuation
// between them is the layout's, so the writer's own nesting checks are not
// used.
class ScalarWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    using Base = rapidjson::Writer<rapidjson::StringBuffer>;
    explicit ScalarWriter(rapidjson::StringBuffer& out) : Base(out) { SetMaxDecimalPlaces(3); }
    void string(std::string_view s) { WriteString(s.data(), static_cast<rapidjson::SizeType>(s.size())); }
    void boolean(bool b) { WriteBool(b); }
    void integer(int n) { WriteInt(n); }
    void real(double x) { WriteDouble(x); }
};

}  // namespace

struct JsonWriter::Impl {
    struct Level {
        Layout layout;
        int count = 0;
    };
    rapidjson::StringBuffer buffer;
    ScalarWriter scalars{buffer};
    std::vector<Level> levels;
    bool afterKey = false;
    int indent = 0;  // arrays with a line per element around the current spot

    void put(std::string_view text) {
        for (char c : text) buffer.Put(c);
    }
    void newline(int depth) {
        put("\n");
        for (int k = 0; k < depth; ++k) put("  ");
    }
    // What goes before a value or a key: nothing after a key; else the
    // separator from the element before and, in a lined array, the new line.
    void prefix() {
        if (afterKey) {
            afterKey = false;
            return;
        }
        if (levels.empty()) return;
        Level& level = levels.back();
        if (level.count++ > 0) put(",");
        if (level.layout == Layout::Lines) newline(indent);
        else if (level.count > 1 && level.layout == Layout::Spaced) put(" ");
    }
};

JsonWriter::JsonWriter() : impl_(std::make_unique<Impl>()) {}
JsonWriter::~JsonWriter() = default;

JsonWriter& JsonWriter::beginObject(Layout layout) {
    impl_->prefix();
    impl_->put("{");
    // An object's members share its line.
    impl_->levels.push_back({layout == Layout::Lines ? Layout::Spaced : layout});
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    impl_->levels.pop_back();
    impl_->put("}");
    return *this;
}

JsonWriter& JsonWriter::beginArray(Layout layout) {
    impl_->prefix();
    impl_->put("[");
    impl_->levels.push_back({layout});
    if (layout == Layout::Lines) ++impl_->indent;
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    const Impl::Level level = impl_->levels.back();
    impl_->levels.pop_back();
    if (level.layout == Layout::Lines) {
        --impl_->indent;
        if (level.count > 0) impl_->newline(impl_->indent);
    }
    impl_->put("]");
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    impl_->prefix();
    impl_->scalars.string(name);
    impl_->put(impl_->levels.back().layout == Layout::Tight ? ":" : ": ");
    impl_->afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    impl_->prefix();
    impl_->scalars.string(text);
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    impl_->prefix();
    impl_->scalars.boolean(b);
    return *this;
}

JsonWriter& JsonWriter::value(int n) {
    impl_->prefix();
    impl_->scalars.integer(n);
    return *this;
}

JsonWriter& JsonWriter::value(float x) {
    impl_->prefix();
    // Rounded to the three decimals first, so a value a hair from a whole
    // number (a turned tile's cosine) reads as that number.
    const double rounded = std::round(static_cast<double>(x) * 1000) / 1000;
    if (std::isfinite(rounded) && rounded == std::trunc(rounded) && std::fabs(rounded) < 1e9)
        impl_->scalars.integer(static_cast<int>(rounded));
    else
        impl_->scalars.real(rounded);
    return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
    impl_->prefix();
    impl_->put(json);
    return *this;
}

std::string JsonWriter::str() const { return std::string(impl_->buffer.GetString(), impl_->buffer.GetSize()); }

std::string jsonQuote(std::string_view text) { return JsonWriter().value(text).str(); }

}  // namespace tw
