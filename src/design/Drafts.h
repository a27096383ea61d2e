#pragma once
// The level editor's drafts in the store, and the level document files a
// maker exports and imports. A draft is written and flushed after every
// edit, so a crash loses at most the edit in hand.

#include <optional>
#include <string>

#include "design/LevelDoc.h"

namespace tw {
class Store;
}

namespace tw::design {

class Drafts {
public:
    explicit Drafts(Store& store) : store_(store) {}

    /// How many drafts there are.
    int count() const;
    /// A new draft holding `level`; its number.
    int create(const LevelDoc& level);
    /// Draft `n`, none when there is no such draft or its text is unreadable.
    std::optional<LevelDoc> load(int n) const;
    /// Saves `level` as draft `n` and flushes. A level that changed is no
    /// longer won by its maker.
    void save(int n, const LevelDoc& level);
    /// Whether the maker has won draft `n` as it now stands.
    bool won(int n) const;
    void markWon(int n);
    /// Keeps the verdict's figures with draft `n`, so a list of drafts
    /// shows them without solving each again: the fewest taps (0: it
    /// cannot be won) and the insight score. A saved edit forgets them.
    void saveFigures(int n, int fewestTaps, int insight);
    /// Whether draft `n` holds figures for the level as it now stands.
    bool hasFigures(int n) const;
    int fewestTaps(int n) const;
    int insight(int n) const;
    /// Deletes draft `n`; the drafts after it move down one number. All of
    /// it in one flush, so a crash leaves the list before or after.
    void remove(int n);

private:
    Store& store_;
};

/// The level a maker's file holds, checked as every level the game takes
/// is checked; none, and `error` naming the problem (and the file by
/// `name`), for a document that is too big or not a level. Nothing is
/// loaded or stored.
std::optional<LevelDoc> importLevel(const std::string& text, std::string* error, const std::string& name = "the file");

}  // namespace tw::design
