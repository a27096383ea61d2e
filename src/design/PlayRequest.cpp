/*
 * Builds the play screen's requests for puzzles outside the sections, and the links that share
 * them. Each request builder gets its level from the generator or the link decoder, returns
 * nothing when that fails, and otherwise fills a fresh PlayRequest, leaving the fields its kind
 * has no use for at their defaults. None of them touches PlayRequest::current.
 */
#include "design/PlayRequest.h"

#include <limits>

#include "design/Daily.h"
#include "design/Endless.h"
#include "design/LevelCode.h"
#include "platform/Services.h"

namespace tw {

PlayRequest PlayRequest::current;
std::string PuzzleLinks::pageAddress;

std::string puzzleLink(const std::string& code) {
    if (PuzzleLinks::pageAddress.empty()) return "tarnwell --play " + code;
    return PuzzleLinks::pageAddress + PuzzleLinks::kHashPrefix + code;
}

std::optional<PlayRequest> dailyRequest(const Date& date, const Date& today) {
    auto made = design::dailyLevel(date);
    if (!made) return std::nullopt;
    PlayRequest r;
    r.kind = PuzzleKind::Daily;
    r.level = made->level;
    // The daily's own seeds and fallback make it more than one generator
    // request, so its link carries the cells.
    r.code = design::encodeLevel(made->level);
    r.date = date;
    r.today = today;
    r.section = design::dailySpec(date).section;
    return r;
}

std::uint64_t freshSeed(Random& random) {
    const int top = std::numeric_limits<int>::max();
    // One draw fills bits 31 to 61 and the other bits 0 to 30. The cast comes before the shift
    // because an int has no room for it.
    return static_cast<std::uint64_t>(random.range(0, top)) << 31 | static_cast<std::uint64_t>(random.range(0, top));
}

std::optional<PlayRequest> endlessRequest(int difficulty, std::uint64_t seed) {
    std::uint64_t used = seed;
    auto made = design::endlessLevel(difficulty, seed, &used);
    if (!made) return std::nullopt;
    PlayRequest r;
    r.kind = PuzzleKind::Endless;
    r.level = made->level;
    // Difficulty counts from 0 but sections from 1, so difficulty 2 is section 3. The code carries
    // `used`, since `seed` itself may have given no puzzle.
    r.code = design::encodeGenerated({design::endlessKind(difficulty), difficulty + 1, used});
    r.difficulty = difficulty;
    r.seed = used;
    r.section = difficulty + 1;
    return r;
}

std::optional<PlayRequest> linkRequest(const std::string& code, std::string* why) {
    auto decoded = design::decodeLevel(code, why);
    if (!decoded) return std::nullopt;
    PlayRequest r;
    r.kind = PuzzleKind::Link;
    r.level = decoded->level;
    r.code = code;
    if (decoded->generated) r.section = decoded->generated->section;
    return r;
}

}  // namespace tw
