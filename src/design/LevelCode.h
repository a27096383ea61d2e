#pragma once
// A level as a short link code, so players can share any level (shipped,
// generated, or a maker's own document) as `#play=CODE` on the web page or
// `tarnwell --play CODE` on the desktop.
//
// A code is a version character followed by base64url (no padding) of
// bytes: a payload kind, the payload, and FNV-1a 32 of everything before it.
// A generated level travels as its generator request (kind, section, seed),
// any other level as its cells, packed bit by bit. The reader takes only the
// one shortest way of writing each level, so a code that decodes encodes
// back to itself, character for character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/LevelDoc.h"

namespace tw::design {

/// What a player is shown for any code that does not decode.
inline constexpr const char* kBadCodeText = "This puzzle link is damaged or from a newer version";

/// The longest code the reader looks at; longer input is refused unread.
/// Every level document fits, even one with every member at its widest.
constexpr std::size_t kMaxCodeLength = 1024;

/// A generated level's request: kindSpec(kind, section) and the seed.
struct GeneratedRequest {
    std::string kind;
    int section = 1;
    std::uint64_t seed = 0;
};

/// A code read back: the level, and for a generated one its request.
struct DecodedLevel {
    LevelDoc level;
    std::optional<GeneratedRequest> generated;
};

/// The code of `level`'s cells and limits. Levels whose document text is the
/// same get the same code (a limit below 1 is no limit; cells 31 and 33 are
/// not written).
std::string encodeLevel(const LevelDoc& level);

/// The code of a generated level, by its request; "" when kindSpec knows
/// no such kind or section.
std::string encodeGenerated(const GeneratedRequest& request);

/// The code of raw bytes (a kind byte, then its payload), sealed with the
/// version and the checksum as the reader expects: for tools and fuzzing,
/// which craft codes the writers would never give.
std::string sealLevelCode(const std::vector<std::uint8_t>& body);

/// Reads `code`: checks its length, version, alphabet, checksum and layout,
/// makes the level (a generated one by running the generator, which leaves
/// catalogue entry 0 as generate() does) and accepts it only when its
/// document passes the game's level validation. None for anything else,
/// with the reason in `why`; never reads past kMaxCodeLength characters.
std::optional<DecodedLevel> decodeLevel(const std::string& code, std::string* why = nullptr);

}  // namespace tw::design
