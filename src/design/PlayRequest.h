#pragma once
// What the play screen opens: a level of the current section (the default),
// or a puzzle from outside the sections: the day's level, an endless
// puzzle, one from a link or one the player made in the level editor. The menus and the link readers set it, the
// play screen reads it when it starts; a puzzle outside the sections is
// played from catalogue entry 0, as the generator leaves it.

#include <cstdint>
#include <optional>
#include <string>

#include "data/Date.h"
#include "design/LevelDoc.h"

namespace tw {

class Random;

enum class PuzzleKind { Section, Daily, Endless, Link, Made };

struct PlayRequest {
    PuzzleKind kind = PuzzleKind::Section;
    design::LevelDoc level;  // every kind but Section
    std::string code;        // the level's link code; "" for Section (the mode writes its own)
    Date date{};             // Daily: the date whose level it is
    Date today{};            // Daily: the player's date when it was opened
    int difficulty = 0;      // Endless: 0 easy, 1 medium, 2 hard, 3 expert
    std::uint64_t seed = 0;  // Endless: the seed the puzzle was made from
    int section = 1;         // the section whose look the screen takes
    int draft = -1;          // Made: the level editor's draft it is
    /// Show a shortest answer played out, one turn at a time, instead of
    /// letting the player play: counts for nothing, stores nothing.
    bool showFewest = false;
    /// The player has watched the fewest way of this level: playing it
    /// again counts as played with a hint, so it earns no star.
    bool sawFewest = false;

    /// The request the play screen opens next. Every screen that sends the
    /// player to a section's level resets it with playSection(); asking to
    /// show the fewest way marks it seen, so the play after it is hinted.
    static PlayRequest current;
    static void playSection(bool showFewest = false) {
        current = PlayRequest{};
        current.showFewest = showFewest;
        current.sawFewest = showFewest;
    }
};

/// Where the game's web page lives ("https://…/tarnwell/"), so a shared
/// puzzle's link opens it; empty where the build has no page (the desktop
/// game unless given one), and the link is then the command that plays it.
struct PuzzleLinks {
    static std::string pageAddress;
    /// What the page's address carries before a puzzle's code.
    static constexpr const char* kHashPrefix = "#play=";
};

/// The link that opens the level of `code`: the page's address with
/// "#play=CODE", or "tarnwell --play CODE" without a page.
std::string puzzleLink(const std::string& code);

/// The request for the daily level of `date`, opened on `today`; none for a
/// date that does not exist or has no level. Takes as long as making the
/// level does.
std::optional<PlayRequest> dailyRequest(const Date& date, const Date& today);

/// A seed for a new endless puzzle: two draws of 31 bits, seeds enough that
/// a player never meets the same puzzle twice by chance.
std::uint64_t freshSeed(Random& random);

/// The request for an endless puzzle of `difficulty` (0..3) made from
/// `seed` or the first seed after it that gives one; none when none does.
std::optional<PlayRequest> endlessRequest(int difficulty, std::uint64_t seed);

/// The request for a level read from a link code; none for a bad code,
/// with the reason (for the log) in `why`. A code of a daily or endless
/// puzzle opens as a link: the record of its own mode is not the sharer's.
std::optional<PlayRequest> linkRequest(const std::string& code, std::string* why = nullptr);

}  // namespace tw
