#pragma once
// A read-only view of JSON documents in which every scalar is its text.
//
// Level documents and level-service answers are outside input, so parsing
// refuses what would be dangerous to hold (too big, nested too deep) with a
// message instead of trying. Numbers are never converted: a number is kept
// exactly as written, so "soilID": 3 and "soilID": "3" read the same.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rapidjson {
template <typename Encoding, typename Allocator> class GenericValue;
template <typename CharType> struct UTF8;
class CrtAllocator;
template <typename BaseAllocator> class MemoryPoolAllocator;
}  // namespace rapidjson

namespace tw {

using RapidValue = rapidjson::GenericValue<rapidjson::UTF8<char>, rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>>;

/// One node of a parsed document, or the placeholder for an absent one.
/// Cheap to copy; valid while its JsonDocument lives.
class JsonNode {
public:
    JsonNode() = default;
    explicit JsonNode(const RapidValue* value) : value_(value) {}

    /// True for the placeholder that stands for an absent member or element.
    bool isAbsent() const { return value_ == nullptr; }
    bool isObject() const;
    bool isArray() const;
    /// True for strings, numbers and the literals true/false/null.
    bool isScalar() const;

    /// The member `name` of an object; the placeholder when absent or not an object.
    JsonNode operator[](std::string_view name) const;
    /// Element `index` of an array; the placeholder past the end or when not an array.
    JsonNode operator[](std::size_t index) const;
    JsonNode operator[](int index) const { return (*this)[static_cast<std::size_t>(index < 0 ? -1 : index)]; }
    /// Number of elements of an array, 0 for anything else.
    std::size_t size() const;

    /// A scalar's text: a string's content, a number as written, "true",
    /// "false" or "null". Nothing for objects, arrays and the placeholder.
    std::optional<std::string> text() const;
    /// The text, or "" when there is none.
    std::string textOr(std::string fallback = {}) const;

private:
    const RapidValue* value_ = nullptr;
};

struct JsonLimits {
    std::size_t maxBytes = 1u << 20;  // 1 MiB: far above any level document
    int maxDepth = 64;                // a level needs 3
};

/// A parsed document that owns its tree.
class JsonDocument {
public:
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;

    /// Parses `text` (a leading UTF-8 byte-order mark is skipped). On failure
    /// returns nothing and puts a short reason into `error`.
    static std::optional<JsonDocument> parse(std::string_view text, std::string* error = nullptr,
                                             JsonLimits limits = {});

    JsonNode root() const;

private:
    JsonDocument();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tw
