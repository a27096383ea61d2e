/*
 * Reads flags and cleans stored level text; the byte-order mark must go first, as it is only
 * looked for at the front.
 */
#include "data/Conversions.h"

#include "platform/Files.h"

namespace tw {

bool parseBool(std::string_view text) {
    return text == "true";
}

std::string dropLineBreaks(std::string_view text) {
    text = withoutBom(text);
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != '\n' && c != '\r') {
            result.push_back(c);
        }
    }
    return result;
}

}  // namespace tw
