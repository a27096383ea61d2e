#pragma once
// The one reader of whole numbers: level values, stored copies and every
// command line's numbers go through it, so "12abc" or "1e3" is refused the
// same way everywhere.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

/// A signed 32-bit decimal: optional blanks (spaces, tabs) around an optional
/// sign and one or more digits. Nothing for fractions, exponents, separators,
/// empty text or values outside int32.
std::optional<int32_t> parseInt32(std::string_view text);

}  // namespace tw
