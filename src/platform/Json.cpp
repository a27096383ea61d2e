#include "platform/Json.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <utility>

#include "platform/Files.h"

namespace tw {

namespace {

bool isJsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What the pre-scan found: the deepest nesting outside strings, and where the
// first NUL byte is (if any).
struct ScanResult {
    int maxDepth = 0;
    std::optional<std::size_t> nulOffset;
};

// Walks the text once before RapidJSON sees it. Depth is counted here so a
// hostile document is refused before any tree is built. NUL bytes are found
// here because RapidJSON's memory stream reads a NUL as the end of input and
// would silently accept "{}\0garbage"; a JSON text can never contain one.
ScanResult scan(std::string_view text) {
    ScanResult result;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            result.nulOffset = i;
            return result;
        }
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
            if (depth > result.maxDepth) {
                result.maxDepth = depth;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return result;
}

// RapidJSON's messages end with a period; drop it so the offset can follow.
std::string withoutFinalPeriod(std::string message) {
    if (!message.empty() && message.back() == '.') {
        message.pop_back();
    }
    return message;
}

void report(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
}

}  // namespace

bool JsonNode::isObject() const {
    return value_ != nullptr && value_->IsObject();
}

bool JsonNode::isArray() const {
    return value_ != nullptr && value_->IsArray();
}

bool JsonNode::isScalar() const {
    return value_ != nullptr && !value_->IsObject() && !value_->IsArray();
}

JsonNode JsonNode::operator[](std::string_view name) const {
    if (!isObject()) {
        return JsonNode();
    }
    // StringRef asserts on a null pointer, which a default string_view has.
    const char* data = name.data() != nullptr ? name.data() : "";
    const RapidValue key(rapidjson::StringRef(data, name.size()));
    const auto member = value_->FindMember(key);
    if (member == value_->MemberEnd()) {
        return JsonNode();
    }
    return JsonNode(&member->value);
}

JsonNode JsonNode::operator[](std::size_t index) const {
    if (!isArray() || index >= value_->Size()) {
        return JsonNode();
    }
    return JsonNode(&(*value_)[static_cast<rapidjson::SizeType>(index)]);
}

std::size_t JsonNode::size() const {
    return isArray() ? value_->Size() : 0;
}

std::optional<std::string> JsonNode::text() const {
    if (value_ == nullptr) {
        return std::nullopt;
    }
    // Numbers are parsed as strings, so they land here too, exactly as written.
    if (value_->IsString()) {
        return std::string(value_->GetString(), value_->GetStringLength());
    }
    if (value_->IsBool()) {
        return std::string(value_->GetBool() ? "true" : "false");
    }
    if (value_->IsNull()) {
        return std::string("null");
    }
    return std::nullopt;
}

std::string JsonNode::textOr(std::string fallback) const {
    std::optional<std::string> own = text();
    return own ? std::move(*own) : std::move(fallback);
}

struct JsonDocument::Impl {
    rapidjson::Document document;
};

JsonDocument::JsonDocument() : impl_(std::make_unique<Impl>()) {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

std::optional<JsonDocument> JsonDocument::parse(std::string_view text, std::string* error, JsonLimits limits) {
    if (text.size() > limits.maxBytes) {
        report(error, "document is larger than " + std::to_string(limits.maxBytes) + " bytes");
        return std::nullopt;
    }
    // Offsets in messages count from the start of what the caller gave us.
    const std::size_t skipped = text.size() - withoutBom(text).size();
    text.remove_prefix(skipped);
    bool blank = true;
    for (char c : text) {
        if (!isJsonBlank(c)) {
            blank = false;
            break;
        }
    }
    if (blank) {
        report(error, "empty document");
        return std::nullopt;
    }
    const ScanResult found = scan(text);
    if (found.nulOffset) {
        report(error, "not JSON: NUL byte at offset " + std::to_string(*found.nulOffset + skipped));
        return std::nullopt;
    }
    if (found.maxDepth > limits.maxDepth) {
        report(error, "nested deeper than " + std::to_string(limits.maxDepth) + " levels");
        return std::nullopt;
    }

    // Numbers as strings: keeps numbers as written and stays off the
    // number-to-double path, whose exponent arithmetic can overflow in the
    // RapidJSON build we ship with. Iterative: no recursion on nesting.
    // Not kParseStopWhenDoneFlag: trailing garbage must be an error.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
    JsonDocument parsed;
    rapidjson::Document& document = parsed.impl_->document;
    document.Parse<kFlags>(text.data(), text.size());
    if (document.HasParseError()) {
        report(error, "not JSON: " + withoutFinalPeriod(rapidjson::GetParseError_En(document.GetParseError())) +
                          " at offset " + std::to_string(document.GetErrorOffset() + skipped));
        return std::nullopt;
    }
    return parsed;
}

JsonNode JsonDocument::root() const {
    // A moved-from document has no tree; treat it like an absent one.
    if (!impl_) {
        return JsonNode();
    }
    return JsonNode(&impl_->document);
}

}  // namespace tw
