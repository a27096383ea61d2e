#include "play/BoardWords.h"

#include <iterator>

#include "board/Hex.h"
#include "play/GameScript.h"

namespace tw {

namespace {

// The kinds of tile by the template they were built from (the document's
// "soilID"), in the words a player would use.
constexpr const char* kKinds[] = {
    "empty",          "sprout",         "straight",     "sharp bend",   "wide bend",
    "three-way star", "three-way fan",  "branch right", "branch left",  "crossing",
    "four-way fan",   "four-way hook",  "spring",       "stone",        "door",
};
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == kDoorTemplate + 1, "a word for every template");

// The sides of a hexagon, 0 up and on clockwise.
constexpr const char* kSides[] = {"up", "upper right", "lower right", "down", "lower left", "upper left"};

// Pollution and purifier colours by their code; 5 is the water purifier's own.
const char* colour(int code) {
    static constexpr const char* kColours[] = {"clean", "black", "red", "yellow", "green"};
    return code >= 0 && code < 5 ? kColours[code] : "";
}

// "1 move", "2 moves" onto `out`.
std::string& plural(std::string& out, int n, const char* one) {
    return out.append(std::to_string(n)).append(" ").append(one).append(n == 1 ? "" : "s");
}

// "5 moves left" as the count reaches one of `marks`.
void countDown(int now, int was, const int* marks, const int* end, const char* unit, std::vector<std::string>& said) {
    if (now == was) return;
    for (; marks != end; ++marks)
        if (now == *marks) plural(said.emplace_back(), now, unit).append(" left");
}

const std::string* labelOf(const Node* n) { return n && n->label ? &n->label->text : nullptr; }

}  // namespace

std::string BoardWords::cellLabel(int cell) const {
    const Soil& t = *game_.soilList[static_cast<std::size_t>(cell)];
    std::string words = "Row ";
    words.append(std::to_string(getI(cell) + 1)).append(", column ").append(std::to_string(getJ(cell) + 1)).append(": ");
    const int index = t.templateIndex;
    // An end tile without a sprout is where the water comes from.
    words.append(index == kEndTemplate && !t.isEnd ? "water source" : kKinds[index]);
    if (t.hasPolution) words.append(" with a ").append(colour(t.polutionID)).append(" pump");
    if (t.hasPurifier) {
        words.append(" with a ");
        words.append(t.purifierID == 5 ? "water" : colour(t.purifierID)).append(" purifier");
    }
    if (t.openingSides().empty()) return words;

    // The sides it is open to, clockwise from the top: "up, lower right and lower left".
    words.append(", open ");
    int count = 0, done = 0;
    for (int side = 0; side < 6; ++side)
        for (std::size_t k = 0; k < t.openingSides().size(); ++k) count += t.openingFacing(k) == side;
    for (int side = 0; side < 6; ++side)
        for (std::size_t k = 0; k < t.openingSides().size(); ++k)
            if (t.openingFacing(k) == side) {
                if (done > 0) words.append(done + 1 == count ? " and " : ", ");
                words.append(kSides[side]);
                ++done;
            }
    if (!t.hasWater) words.append(", dry");
    else words.append(", ").append(t.polutionID == 0 ? "clean" : colour(t.polutionID)).append(" water");
    // Water sources never turn (Soil::rotate refuses them).
    if (!t.isEnd && t.soilID == 0) words += ", fixed";
    if (game_.isLocked(cell)) words += ", locked";
    if (game_.hintedCell() == cell) words += ", hinted";
    return words;
}

std::optional<MirrorCell> BoardWords::cellOf(const Node& node) const {
    const Soil* t = node.getComponent<Soil>();
    if (!t || t->cell < 0 || static_cast<std::size_t>(t->cell) >= game_.soilList.size()) return std::nullopt;
    return MirrorCell{getI(t->cell) + 1, getJ(t->cell) + 1, cellLabel(t->cell), {}};
}

std::string BoardWords::title() const {
    const std::string* caption = labelOf(game_.currentLevelText);
    return caption && !caption->empty() ? *caption : "Play";
}

BoardWords::Seen BoardWords::look() const {
    Seen s;
    for (const Soil* t : game_.soilList) s.turns.push_back(t->turns());
    s.fresh = game_.countFreshSprout();
    s.moves = GameScript::hasRotateCount ? GameScript::rotateCount : -1;
    s.seconds = GameScript::hasTimeRequire ? GameScript::timeRequire : -1;
    s.hint = game_.hintedCell();
    if (game_.hintMessage && game_.hintMessage->isDrawn())
        if (const std::string* why = labelOf(game_.hintMessage->find("text"))) s.noHint = *why;
    s.over = GameScript::isGameOver;
    s.completeShown = game_.dialogComplete && game_.dialogComplete->isDrawn();
    return s;
}

BoardWords::News BoardWords::news() {
    Seen now = look();
    News said;
    if (!seen_ || seen_->turns.size() != now.turns.size()) {
        seen_ = std::move(now);
        return said;
    }
    const Seen& was = *seen_;
    // A turn says the tile as it now stands; a replay or a move taken back
    // that turns many at once says only what it did to the sprouts.
    int turned = -1, turns = 0;
    for (std::size_t i = 0; i < now.turns.size(); ++i)
        if (now.turns[i] != was.turns[i]) {
            turned = static_cast<int>(i);
            ++turns;
        }
    if (turns == 1) said.polite.push_back(cellLabel(turned));
    if (now.fresh != was.fresh) {
        std::string& line = said.polite.emplace_back("Clean water reaches ");
        plural(line.append(std::to_string(now.fresh)).append(" of "), game_.sproutCount, "sprout");
    }
    if (now.hint >= 0 && now.hint != was.hint) said.polite.emplace_back("Hint: ").append(cellLabel(now.hint));
    if (!now.noHint.empty() && now.noHint != was.noHint) said.polite.push_back(now.noHint);
    countDown(now.moves, was.moves, std::begin(kMovesToSay), std::end(kMovesToSay), "move", said.polite);
    countDown(now.seconds, was.seconds, std::begin(kSecondsToSay), std::end(kSecondsToSay), "second", said.polite);
    if (now.over && !was.over) {
        const std::string* title = labelOf(game_.dialogGameOver ? game_.dialogGameOver->find("title") : nullptr);
        said.urgent = title && !title->empty() ? *title : "Game over";
    }
    if (now.completeShown && !was.completeShown) {
        // The dialog's own words: its title, the level, the taps it took.
        for (const char* part : {"title", "level", "taps", "line"}) {
            const Node* n = game_.dialogComplete->find(part);
            const std::string* text = n && n->isDrawn() ? labelOf(n) : nullptr;
            if (!text || text->empty()) continue;
            // One sentence a part, unless the part ends its own.
            if (!said.urgent.empty()) said.urgent += std::string(said.urgent.back() == '!' ? " " : ". ");
            said.urgent += *text;
        }
    }
    seen_ = std::move(now);
    return said;
}

}  // namespace tw
