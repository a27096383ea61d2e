/*
 * Keeps a numbered list of level drafts as flat keys in the store, each draft's text beside a won
 * mark and solver figures. Numbers run from 0 to the stored count less one, with no gaps, so
 * removal shifts later drafts down. The won mark and the figures hold for the stored text alone,
 * so writing a different text resets both flags.
 */
#include "design/Drafts.h"

#include <algorithm>

#include "data/Constant.h"
#include "platform/Services.h"
#include "platform/Store.h"

namespace tw::design {

static_assert(kHandedFileCap == kLevelDocumentCap, "the front-ends read as much of a file as a level may be");

// A negative stored count reads as 0, so the next draft's number can't be negative.
int Drafts::count() const { return std::max(0, store_.getInt(SavedKeys::DRAFT_COUNT, 0)); }

int Drafts::create(const LevelDoc& level) {
    const int n = count();
    store_.setString(SavedKeys::draftKey(n, "doc"), levelText(level));
    store_.setInt(SavedKeys::draftKey(n, "won"), 0);
    store_.setInt(SavedKeys::draftKey(n, "figures"), 0);
    store_.setInt(SavedKeys::DRAFT_COUNT, n + 1);
    store_.flush();
    return n;
}

std::optional<LevelDoc> Drafts::load(int n) const {
    if (n < 0 || n >= count()) return std::nullopt;
    // The store is outside input too: a draft is checked as a file is.
    return parseLevelDoc(store_.getString(SavedKeys::draftKey(n, "doc"), ""), "draft " + std::to_string(n + 1),
                         nullptr);
}

void Drafts::save(int n, const LevelDoc& level) {
    const std::string key = SavedKeys::draftKey(n, "doc");
    const std::string text = levelText(level);
    // Saving the same text again must stop here, or it would wipe a win and figures that still
    // hold.
    if (store_.getString(key, "") == text) return;
    store_.setString(key, text);
    store_.setInt(SavedKeys::draftKey(n, "won"), 0);
    store_.setInt(SavedKeys::draftKey(n, "figures"), 0);
    store_.flush();
}

bool Drafts::won(int n) const { return store_.getInt(SavedKeys::draftKey(n, "won"), 0) == 1; }

void Drafts::markWon(int n) {
    store_.setInt(SavedKeys::draftKey(n, "won"), 1);
    store_.flush();
}

void Drafts::saveFigures(int n, int fewestTaps, int insight) {
    store_.setInt(SavedKeys::draftKey(n, "taps"), fewestTaps);
    store_.setInt(SavedKeys::draftKey(n, "insight"), insight);
    // This flag tells a stored 0 from figures never saved, since the getters return 0 for both.
    // Resetting it alone is enough to retire old taps and insight.
    store_.setInt(SavedKeys::draftKey(n, "figures"), 1);
    store_.flush();
}

bool Drafts::hasFigures(int n) const { return store_.getInt(SavedKeys::draftKey(n, "figures"), 0) == 1; }

int Drafts::fewestTaps(int n) const { return store_.getInt(SavedKeys::draftKey(n, "taps"), 0); }

int Drafts::insight(int n) const { return store_.getInt(SavedKeys::draftKey(n, "insight"), 0); }

void Drafts::remove(int n) {
    const int last = count() - 1;
    if (n < 0 || n > last) return;
    // Goes upwards so that each draft is read before it is overwritten. With four drafts, removing
    // 1 copies 2 into 1, then 3 into 2, blanks 3 and stores a count of 3.
    for (int k = n; k < last; ++k) {
        store_.setString(SavedKeys::draftKey(k, "doc"), store_.getString(SavedKeys::draftKey(k + 1, "doc"), ""));
        for (const char* field : {"won", "figures", "taps", "insight"})
            store_.setInt(SavedKeys::draftKey(k, field), store_.getInt(SavedKeys::draftKey(k + 1, field), 0));
    }
    store_.setString(SavedKeys::draftKey(last, "doc"), "");
    store_.setInt(SavedKeys::draftKey(last, "won"), 0);
    store_.setInt(SavedKeys::draftKey(last, "figures"), 0);
    store_.setInt(SavedKeys::DRAFT_COUNT, last);
    store_.flush();
}

std::optional<LevelDoc> importLevel(const std::string& text, std::string* error, const std::string& name) {
    // Checked before parsing, so an oversized text costs no parse; one of exactly the cap still
    // passes.
    if (text.size() > kLevelDocumentCap) {
        if (error)
            *error = name + " is too big for a level: " + std::to_string(text.size() / 1024) + " KB, at most " +
                     std::to_string(kLevelDocumentCap / 1024) + " KB";
        return std::nullopt;
    }
    return parseLevelDoc(text, name, error);
}

}  // namespace tw::design
