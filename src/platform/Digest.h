#pragma once
// SHA-256 of downloaded bytes, written the way level lists announce it:
// 64 lowercase hexadecimal digits. The hashing itself is OpenSSL's on the
// desktop and the browser's in the web build; nothing here is home-made.

#include <string>
#include <string_view>

namespace tw {

/// True when `text` is 64 hexadecimal digits (either case).
bool isSha256Hex(std::string_view text);

/// `text` with A-F turned into a-f, so announced hashes compare as text.
std::string lowerHex(std::string_view text);

#ifndef __EMSCRIPTEN__
/// The SHA-256 of `bytes` as 64 lowercase hexadecimal digits (OpenSSL).
std::string sha256Hex(std::string_view bytes);
#endif

}  // namespace tw
