#include "platform/JsonWriter.h"

#include <cmath>
#include <new>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace tw {

namespace {

using Base = rapidjson::Writer<rapidjson::StringBuffer>;

// RapidJSON's Writer with our layouts, made the way its own PrettyWriter is:
// the Writer keeps the nesting (what is open, how many values it holds) and
// checks it, asserting on an end without its begin, a member without its
// name or a second value at the root; this class only chooses what goes
// between the values.
class LayoutWriter : public Base {
public:
    using Layout = JsonWriter::Layout;

    explicit LayoutWriter(rapidjson::StringBuffer& out) : Base(out) { SetMaxDecimalPlaces(3); }

    void beginObject(Layout layout) {
        prefix(rapidjson::kObjectType);
        // An object's members share its line.
        open(false, layout == Layout::Lines ? Layout::Spaced : layout);
        WriteStartObject();
    }
    void endObject() {
        RAPIDJSON_ASSERT(isOpen(false));                // an object is open
        RAPIDJSON_ASSERT(top().valueCount % 2 == 0);  // no name waits for its value
        close();
        EndValue(WriteEndObject());
    }
    void beginArray(Layout layout) {
        prefix(rapidjson::kArrayType);
        open(true, layout);
        WriteStartArray();
    }
    void endArray() {
        RAPIDJSON_ASSERT(isOpen(true));
        const bool lined = layouts_.back() == Layout::Lines && top().valueCount > 0;
        close();
        if (lined) newline();
        EndValue(WriteEndArray());
    }
    void name(std::string_view text) {
        prefix(rapidjson::kStringType);
        WriteString(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    void string(std::string_view text) {
        prefix(rapidjson::kStringType);
        EndValue(WriteString(text.data(), static_cast<rapidjson::SizeType>(text.size())));
    }
    void boolean(bool b) {
        prefix(b ? rapidjson::kTrueType : rapidjson::kFalseType);
        EndValue(WriteBool(b));
    }
    void integer(int n) {
        prefix(rapidjson::kNumberType);
        EndValue(WriteInt(n));
    }
    void real(double x) {
        prefix(rapidjson::kNumberType);
        EndValue(WriteDouble(x));
    }
    void rawValue(std::string_view json) {
        prefix(rapidjson::kObjectType);
        EndValue(WriteRawValue(json.data(), json.size()));
    }

private:
    Level& top() { return *level_stack_.template Top<Level>(); }
    bool isOpen(bool array) { return !level_stack_.Empty() && top().inArray == array; }
    void open(bool array, Layout layout) {
        new (level_stack_.template Push<Level>()) Level(array);
        layouts_.push_back(layout);
        if (layout == Layout::Lines) ++indent_;
    }
    void close() {
        level_stack_.template Pop<Level>(1);
        if (layouts_.back() == Layout::Lines) --indent_;
        layouts_.pop_back();
    }
    void put(char c) { os_->Put(c); }
    void newline() {
        put('\n');
        for (int k = 0; k < 2 * indent_; ++k) put(' ');
    }
    // What goes before a value, a name included: in an array the separator
    // from the element before and, in a lined one, the new line; in an
    // object ": " after a name and ", " before the next one.
    void prefix(rapidjson::Type type) {
        if (level_stack_.Empty()) {
            RAPIDJSON_ASSERT(!hasRoot_);  // one value at the root
            hasRoot_ = true;
            return;
        }
        Level& level = top();
        const Layout layout = layouts_.back();
        if (level.inArray) {
            if (level.valueCount > 0) put(',');
            if (layout == Layout::Lines) newline();
            else if (level.valueCount > 0 && layout == Layout::Spaced) put(' ');
        } else if (level.valueCount % 2 == 1) {
            put(':');
            if (layout != Layout::Tight) put(' ');
        } else {
            RAPIDJSON_ASSERT(type == rapidjson::kStringType);  // a member starts with its name
            (void)type;
            if (level.valueCount > 0) put(',');
            if (level.valueCount > 0 && layout == Layout::Spaced) put(' ');
        }
        ++level.valueCount;
    }

    std::vector<Layout> layouts_;  // beside the Writer's own stack, one per open object or array
    int indent_ = 0;               // arrays with a line per element around the current spot
};

}  // namespace

struct JsonWriter::Impl {
    rapidjson::StringBuffer buffer;
    LayoutWriter writer{buffer};
};

JsonWriter::JsonWriter() : impl_(std::make_unique<Impl>()) {}
JsonWriter::~JsonWriter() = default;

JsonWriter& JsonWriter::beginObject(Layout layout) {
    impl_->writer.beginObject(layout);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    impl_->writer.endObject();
    return *this;
}

JsonWriter& JsonWriter::beginArray(Layout layout) {
    impl_->writer.beginArray(layout);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    impl_->writer.endArray();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    impl_->writer.name(name);
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    impl_->writer.string(text);
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    impl_->writer.boolean(b);
    return *this;
}

JsonWriter& JsonWriter::value(int n) {
    impl_->writer.integer(n);
    return *this;
}

JsonWriter& JsonWriter::value(float x) {
    // Rounded to the three decimals first, so a value a hair from a whole
    // number (a turned tile's cosine) reads as that number.
    const double rounded = std::round(static_cast<double>(x) * 1000) / 1000;
    if (std::isfinite(rounded) && rounded == std::trunc(rounded) && std::fabs(rounded) < 1e9)
        impl_->writer.integer(static_cast<int>(rounded));
    else
        impl_->writer.real(rounded);
    return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
    impl_->writer.rawValue(json);
    return *this;
}

std::string JsonWriter::str() const { return std::string(impl_->buffer.GetString(), impl_->buffer.GetSize()); }

std::string jsonQuote(std::string_view text) { return JsonWriter().value(text).str(); }

}  // namespace tw
