#pragma once
// Reading the scalar texts that level documents and stored copies hold.
//
// Level values arrive as text (a JSON number is kept as written), so every
// reader here is strict: anything that is not plainly the value is refused
// rather than guessed at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Numbers.h"  // parseInt32, the one integer reader

namespace tw {

/// True exactly for "true"; every other text, whatever its case, is false.
bool parseBool(std::string_view text);

/// The text without a leading UTF-8 byte-order mark and without any LF or CR,
/// as a stored level copy is read before it is parsed.
std::string dropLineBreaks(std::string_view text);

}  // namespace tw
