#include "design/PlayRequest.h"

#include "design/Daily.h"
#include "design/LevelCode.h"

namespace tw {

PlayRequest PlayRequest::current;
std::string PuzzleLinks::pageAddress;

std::string puzzleLink(const std::string& code) {
    if (PuzzleLinks::pageAddress.empty()) return "tarnwell --play " + code;
    return PuzzleLinks::pageAddress + "#play=" + code;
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
    return r;
}

std::optional<PlayRequest> linkRequest(const std::string& code, std::string* why) {
    auto decoded = design::decodeLevel(code, why);
    if (!decoded) return std::nullopt;
    PlayRequest r;
    r.kind = PuzzleKind::Link;
    r.level = decoded->level;
    r.code = code;
    return r;
}

}  // namespace tw
