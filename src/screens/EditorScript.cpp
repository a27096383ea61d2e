/*
 * Turns the maker's taps, keys and buttons into edits of one level, and shows the level with a
 * verdict on whether it can be won. A change goes through edited(), which drops the old verdict,
 * asks the worker for a new one and redraws the panel; update() polls for the answer and passes it
 * to gotVerdict(). The flag fresh_ tells whether verdict_ belongs to the level as it stands.
 * start() has to run first, since it makes the drafts and the worker that the rest relies on. My
 * levels handles the same drafts by number, so draft_ must follow when a deletion shifts them.
 */
#include "screens/EditorScript.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "board/Hex.h"
#include "board/Soil.h"
#include "board/SoilTemplates.h"
#include "data/Constant.h"
#include "design/EditorVerdict.h"
#include "design/LevelCode.h"
#include "design/Limits.h"
#include "design/PlayRequest.h"
#include "design/Scrambler.h"
#include "platform/App.h"
#include "platform/Share.h"
#include "ui/ToastMessage.h"

namespace tw {

namespace {

void write(Node* label, const std::string& text) {
    if (label && label->label) label->label->text = text;
}

}  // namespace

App& EditorScript::app() const { return scene().app(); }

void EditorScript::start() {
    drafts_ = std::make_unique<design::Drafts>(app().store());
    // One worker for the screen's life, made here and never per edit.
    worker_ = std::make_unique<design::VerdictWorker>();
    // Both objects above must exist by now: openDraft() loads from drafts_ and settles worker_.
    pick(0);
    // The maker comes back to the draft left open; the first visit starts one.
    openDraft(app().store().getInt(SavedKeys::DRAFT_OPEN, -1));
}

void EditorScript::update(float) {
    if (!worker_) return;
    if (auto file = app().takeHandedFile()) take(*file);
    // The board behind My levels takes no keys and no presses.
    if (!levelsPanel || !levelsPanel->isShown()) {
        readKeys();
        watchLongPress();
    }
    if (auto v = worker_->poll()) gotVerdict(std::move(*v));
}

int EditorScript::neighbourCell(int c, Key arrow) {
    // Left and right keep to the row as the cells are numbered (the ring
    // zigzags with the columns' drop), up and down to the column; a cell
    // off the board is stepped over.
    const int step = arrow == Key::Left ? -1 : arrow == Key::Right ? 1 : arrow == Key::Up ? -kColumns : kColumns;
    for (int k = c + step;; k += step) {
        const bool sideways = step == 1 || step == -1;
        // The range test comes first, so getI() and isUnusedCell() see real cell numbers. From
        // cell 0, Left gives k = -1 and the focus stays at 0. Up and Down need no row test, as a
        // whole-row step can leave the board only past its first or last number.
        if (k < 0 || k >= kCellCount || (sideways && getI(k) != getI(c))) return c;
        if (!isUnusedCell(k)) return k;
    }
}

void EditorScript::readKeys() {
    App& a = app();
    bool used = false;
    for (Key arrow : {Key::Left, Key::Right, Key::Up, Key::Down})
        if (a.wasPressed(arrow)) focus_ = neighbourCell(focus_, arrow), used = true;
    if (a.wasPressed(Key::Press)) tapCell(focus_), used = true;
    // Backspace gives Undo too: here it clears.
    if (a.wasPressed(Key::Clear)) clearCell(focus_), used = true;
    else if (a.wasPressed(Key::Undo)) undo();
    if (a.wasPressed(Key::Redo)) redo();
    // Undo and Redo leave `used` false: they do not work on the focused cell, so they neither show
    // nor move the ring.
    if (!focusRing || !used) return;
    focusRing->position = cellCentre(focus_);
    focusRing->setShown(true);
}

void EditorScript::watchLongPress() {
    const Pointer& p = app().pointer();
    if (p.pressed) {
        // The board's cells are "cell<n>" right below it.
        const std::string& path = app().pressedPath();
        // Without a board the prefix is a line break, which no node path starts with, so
        // pressCell_ becomes -1. With one, atoi reads the number after "/cell" and stops at the
        // first character that is not a digit.
        const std::string prefix = board ? board->path() + "/cell" : std::string("\n");
        pressCell_ = path.compare(0, prefix.size(), prefix) == 0 ? std::atoi(path.c_str() + prefix.size()) : -1;
        pressAt_ = app().time();
    }
    if (pressCell_ < 0) return;
    const float dx = p.x - p.pressX, dy = p.y - p.pressY;
    // Squares are compared to spare a root: the limit is 30 * 30 = 900, so a drift of 20 by 20
    // (800) still counts as a hold and 30 by 10 (1000) ends it.
    if (!p.down || p.claimed || dx * dx + dy * dy > kLongPressSlop * kLongPressSlop) {
        pressCell_ = -1;
        return;
    }
    // The tiny addition lets a hold of exactly 0.45 s pass when the subtraction rounds a hair
    // below it.
    if (app().time() - pressAt_ + 1e-9 < kLongPressSeconds) return;
    // The press becomes the clear: its release places nothing.
    const int cell = pressCell_;
    // Forgotten before the clear, so a finger that stays down does not clear the cell again on
    // later frames.
    pressCell_ = -1;
    app().claimPointer();
    clearCell(cell);
}

// The verdict must be of the level now in editor_: it is marked fresh and its figures are saved
// under draft_ with no further check. Fewest taps is saved as 0 for a level that cannot be won,
// which figuresOf() reads back as "cannot be won yet".
void EditorScript::gotVerdict(design::EditorVerdict v) {
    verdict_ = std::move(v);
    fresh_ = true;
    // Kept with the draft for My levels, which lists them without solving.
    drafts_->saveFigures(draft_, verdict_.solvable ? verdict_.grade.fewestTaps : 0, verdict_.grade.insight);
    drawPanel();
}

void EditorScript::openDraft(int n) {
    auto level = drafts_->load(n);
    if (!level) {
        n = drafts_->create(design::LevelDoc{});
        level = design::LevelDoc{};
    }
    // The worker's job in hand is of the level being closed.
    worker_->settle();
    draft_ = n;
    app().store().setInt(SavedKeys::DRAFT_OPEN, draft_);
    app().store().flush();
    editor_ = design::LevelEditor(*level);
    // Set again for each draft, since the line above replaces the whole editor. The callback reads
    // draft_ when it runs, not the number at this moment, so saves still reach the right draft
    // after confirmDelete() has renumbered it.
    editor_.setOnEdit([this](const design::LevelDoc& doc) { drafts_->save(draft_, doc); });
    for (int c = 0; c < kCellCount; ++c) drawCell(c);
    // Nothing was edited, but the verdict held is of the previous level, so it is dropped and a
    // new one asked for.
    edited(true);
}

// An edit that changed nothing keeps its verdict. Otherwise fresh_ must fall before drawPanel(),
// or the panel would show the old verdict in place of "Checking...".
void EditorScript::edited(bool changed) {
    if (!changed) return;
    fresh_ = false;
    worker_->request(editor_.level());
    drawPanel();
}

void EditorScript::tapCell(int c) {
    edited(editor_.tap(c, design::palette()[static_cast<std::size_t>(item_)]));
    drawCell(c);
}

void EditorScript::clearCell(int c) {
    edited(editor_.clear(c));
    drawCell(c);
}

void EditorScript::pick(int item) {
    item_ = item;
    for (std::size_t k = 0; k < paletteMarks.size(); ++k)
        if (paletteMarks[k]) paletteMarks[k]->setShown(static_cast<int>(k) == item);
}

void EditorScript::undo() {
    edited(editor_.undo());
    // One step back may touch many cells, as after a scramble, so the whole board is redrawn.
    for (int c = 0; c < kCellCount; ++c) drawCell(c);
}

void EditorScript::redo() {
    edited(editor_.redo());
    for (int c = 0; c < kCellCount; ++c) drawCell(c);
}

// Steps from no limit to moves, to seconds, and back to none; setLimit() takes the moves first,
// then the seconds. With a fresh suggestion of 8, the first press gives 8 moves, without one 10.
// The second gives minTimeLimit(fewest) + 20 seconds, where fewest is 0 if the verdict on the
// first press's edit has not come back yet.
void EditorScript::cycleLimit() {
    const design::LevelDoc& level = editor_.level();
    const int fewest = fresh_ ? verdict_.grade.fewestTaps : 0;
    if (level.turn > 0)
        edited(editor_.setLimit(0, design::minTimeLimit(fewest) + 20));
    else if (level.time > 0)
        edited(editor_.setLimit(0, 0));
    else
        edited(editor_.setLimit(fresh_ && verdict_.suggestedLimit > 0 ? verdict_.suggestedLimit : 10, 0));
}

void EditorScript::suggestLimit() {
    // The call also brings verdict_ up to date for the next line. A suggestion of 0 means there is
    // none, and the limit stays as it was.
    if (verdictInHand().suggestedLimit == 0) return;
    edited(editor_.setLimit(verdict_.suggestedLimit, 0));
}

const design::EditorVerdict& EditorScript::verdictInHand() {
    if (!fresh_) {
        // A button that needs the verdict does not wait frames for it.
        worker_->settle();
        // Solved here, within the call, and passed through gotVerdict() so the draft's figures and
        // the panel are updated just as for a worker's answer.
        gotVerdict(design::verdictOf(editor_.level()));
    }
    return verdict_;
}

void EditorScript::scramble() {
    const auto& b = kBands[static_cast<std::size_t>(band_)];
    // The worker's jobs own the catalogue: wait for the one in hand.
    worker_->settle();
    const auto start =
        design::scramble(editor_.level(), b[0], b[1], static_cast<std::uint64_t>(app().random().range(1, 1 << 30)));
    // A start that was found replaces the level as an ordinary edit. With none the level is
    // unchanged, but a verdict may still be owed for it after the wait above, so it is requested
    // again.
    if (start)
        edited(editor_.replace(*start));
    else
        worker_->request(editor_.level());
    for (int c = 0; c < kCellCount; ++c) drawCell(c);
    if (!start) write(verdict, "No start in that band: build the level solved, or pick another band");
}

void EditorScript::cycleBand() {
    // With three bands the index runs 0, 1, 2, 0; the first press shows "6-10 taps".
    band_ = (band_ + 1) % static_cast<int>(kBands.size());
    const auto& b = kBands[static_cast<std::size_t>(band_)];
    write(band, std::to_string(b[0]) + "-" + std::to_string(b[1]) + " taps");
}

void EditorScript::play() {
    if (!verdictInHand().solvable) {
        // Written after verdictInHand(), whose redraw of the panel would otherwise replace this
        // message.
        write(verdict, "Make it winnable first: " + verdict_.why);
        return;
    }
    // The worker's jobs own the catalogue, which the play screen loads.
    worker_->settle();
    PlayRequest::playSection();
    PlayRequest& r = PlayRequest::current;
    r.kind = PuzzleKind::Made;
    r.level = editor_.level();
    // Encoded from r.level, so the level has to be copied in first.
    r.code = design::encodeLevel(r.level);
    r.draft = draft_;
    app().loadScene("PlayScene");
}

std::string EditorScript::shareText(const design::LevelDoc& level) {
    return "I made a Tarnwell level: can you win it? " + puzzleLink(design::encodeLevel(level));
}

void EditorScript::share() {
    if (!drafts_->won(draft_)) return;
    // Words only: a picture of the board would give the start away, and
    // the link is the level.
    app().share().send(ShareRequest{"", "text/plain", "Tarnwell", shareText(editor_.level())});
}

void EditorScript::goToHome() { app().loadScene("MenuScene"); }

void EditorScript::back() {
    // The topmost layer closes first: the question lies over My levels, which lies over the
    // editor.
    if (confirm && confirm->isShown()) keepDraft();
    else if (levelsPanel && levelsPanel->isShown()) closeLevels();
    else goToHome();
}

void EditorScript::say(const std::string& text) {
    app().log().line(text);
    if (toast) toast->show(text);
}

void EditorScript::importLevel() {
    // An empty result is passed over in silence. Files can also arrive later through
    // takeHandedFile(), which update() reads.
    if (auto file = app().levelFiles().pick()) take(*file);
}

// The reason for a refusal comes either with the file, when reading it failed, or from
// importLevel(), which is given the file's name for its message. The open draft is left alone
// until a level has been read.
void EditorScript::take(const HandedFile& file) {
    std::string why = file.error;
    std::optional<design::LevelDoc> level;
    if (why.empty()) level = design::importLevel(file.text, &why, file.name.empty() ? "the file" : file.name);
    else if (!file.name.empty()) why = file.name + ": " + why;
    if (!level) {
        say("Not imported: " + why);
        return;
    }
    openDraft(drafts_->create(*level));
    closeLevels();
    // openDraft() has already set draft_ to the new draft; numbers shown to the maker start at 1,
    // so draft 4 is "level 5".
    say("Imported " + file.name + " as level " + std::to_string(draft_ + 1));
}

void EditorScript::showLevels() {
    if (!levelsPanel) return;
    // Opens at the page holding the open draft: with 5 rows, draft 7 is on page 1, in row 2. The
    // max() avoids a division by zero when the layout has no rows.
    page_ = draft_ / std::max<int>(1, static_cast<int>(levelRows.size()));
    // Shown before drawing, because drawLevels() does nothing while the panel is hidden.
    levelsPanel->setShown(true);
    drawLevels();
}

void EditorScript::closeLevels() {
    if (confirm) confirm->setShown(false);
    if (levelsPanel) levelsPanel->setShown(false);
}

void EditorScript::newLevel() {
    openDraft(drafts_->create(design::LevelDoc{}));
    closeLevels();
}

void EditorScript::nextPage() {
    // A row index one past the last gives the next page's first draft. With 5 rows on page 0 that
    // is draft 5, so 5 drafts stop here and 6 turn the page.
    if (rowDraft(static_cast<int>(levelRows.size())) >= drafts_->count()) return;
    ++page_;
    drawLevels();
}

void EditorScript::previousPage() {
    if (page_ == 0) return;
    --page_;
    drawLevels();
}

void EditorScript::openRow(int row) {
    if (rowDraft(row) >= drafts_->count()) return;
    openDraft(rowDraft(row));
    closeLevels();
}

void EditorScript::exportRow(int row) {
    const int n = rowDraft(row);
    auto level = drafts_->load(n);
    if (!level) return;
    // Named after the draft's number as My levels shows it.
    say(app().levelFiles().save("tarnwell-level-" + std::to_string(n + 1), design::levelText(*level)));
}

void EditorScript::deleteRow(int row) {
    if (rowDraft(row) >= drafts_->count() || !confirm) return;
    // Kept as a draft number, not a row, so it stays right whatever page_ does before the answer.
    deleting_ = rowDraft(row);
    write(confirm->find("question"), "Delete level " + std::to_string(deleting_ + 1) + "?");
    confirm->setShown(true);
}

void EditorScript::confirmDelete() {
    // Covers a second press and an answer after keepDraft(). Past this point `confirm` is set,
    // since deleteRow() records a draft only when it is.
    if (deleting_ < 0) return;
    const int gone = deleting_;
    deleting_ = -1;
    confirm->setShown(false);
    drafts_->remove(gone);
    // The open draft keeps its level under its new number; when it is the
    // one deleted, the one now in its place opens (a new one if none is left).
    if (gone < draft_) {
        // With draft 3 open and draft 1 deleted, the same level is now draft 2. Only the number
        // changes, so the editor and its undo steps stay.
        --draft_;
        app().store().setInt(SavedKeys::DRAFT_OPEN, draft_);
        app().store().flush();
    } else if (gone == draft_) {
        // Of drafts 0 to 2, deleting the open draft 2 leaves a count of 2 and opens draft 1.
        // Deleting the sole draft gives min(0, -1) = -1, and openDraft() then makes a new one.
        openDraft(std::min(gone, drafts_->count() - 1));
    }
    // The page may have lost its one draft: with 5 rows, deleting draft 5 of 6 leaves page 1
    // empty, so page 0 is shown.
    if (page_ > 0 && rowDraft(0) >= drafts_->count()) --page_;
    drawLevels();
}

void EditorScript::keepDraft() {
    deleting_ = -1;
    if (confirm) confirm->setShown(false);
}

std::string EditorScript::figuresOf(int n) const {
    std::string text = !drafts_->hasFigures(n)     ? "not checked yet"
                       : drafts_->fewestTaps(n) > 0 ? std::to_string(drafts_->fewestTaps(n)) + " taps, insight " +
                                                          std::to_string(drafts_->insight(n))
                                                    : "cannot be won yet";
    return text + (drafts_->won(n) ? ", won" : ", not won");
}

void EditorScript::drawLevels() {
    if (!levelsPanel || !levelsPanel->isShown()) return;
    const int count = drafts_->count();
    for (std::size_t k = 0; k < levelRows.size(); ++k) {
        const int n = rowDraft(static_cast<int>(k));
        levelRows[k]->setShown(n < count);
        if (n >= count) continue;
        write(levelRows[k]->find("name"), "Level " + std::to_string(n + 1) + (n == draft_ ? " (open)" : ""));
        write(levelRows[k]->find("figures"), figuresOf(n));
    }
    if (previousPageButton) previousPageButton->setShown(page_ > 0);
    if (nextPageButton) nextPageButton->setShown(rowDraft(static_cast<int>(levelRows.size())) < count);
}

void EditorScript::playClickSound() { app().audio().play(kClickSound); }

void EditorScript::drawCell(int c) {
    if (!board || isUnusedCell(c)) return;
    Node* cell = board->find("cell" + std::to_string(c));
    if (!cell) return;
    // The old tile goes before the new one takes the name "tile", so a lookup by that name finds a
    // single node.
    if (Node* old = cell->find("tile")) cell->removeChild(*old);
    const design::LevelCell& d = editor_.level().cells[static_cast<std::size_t>(c)];
    // Built as the play screen's board builds a tile from its cell.
    Node& tile = cell->adopt(soilTemplates()[static_cast<std::size_t>(d.soilID)].build());
    tile.rename("tile");
    // The cell's own button takes the taps: a tap edits, it does not play.
    if (tile.button) tile.button->hitBox = false;
    // Every soil template must carry a Soil component, as the pointer is used unchecked.
    Soil& soil = *tile.getComponent<Soil>();
    if (d.soilID == kEndTemplate) soil.IsEnd(d.isEnd);
    if (d.soilID >= 1) {
        soil.polutionID = d.polutionID;
        soil.purifierID = d.purifierID;
        const std::string cleaner = purifierPicture(d.purifierID);
        // An empty picture name leaves the sprite the template came with.
        if (!cleaner.empty() && soil.purifier && soil.purifier->sprite) soil.purifier->sprite->name = cleaner;
        const std::string pump = pumpPicture(d.polutionID);
        if (!pump.empty() && soil.polution && soil.polution->sprite) soil.polution->sprite->name = pump;
    }
    soil.HasPurifier(d.hasPurifier);
    soil.HasPolution(d.hasPolution);
    if (d.rotation != 0) soil.turnBy(d.rotation);
    soil.HasWater(d.hasWater);
}

void EditorScript::drawPanel() {
    const design::LevelDoc& level = editor_.level();
    if (shareButton) shareButton->setShown(drafts_ && drafts_->won(draft_));
    write(limit, level.turn > 0   ? std::to_string(level.turn) + " moves"
                 : level.time > 0 ? std::to_string(level.time) + " s"
                                  : "No limit");
    if (!fresh_) {
        write(verdict, "Checking...");
        write(figures, "");
        return;
    }
    const design::EditorVerdict& v = verdict_;
    std::string words = v.solvable ? "Can be won in " + std::to_string(v.grade.fewestTaps) + " taps" : v.why;
    // toupper() is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char.
    if (!words.empty()) words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    // Just the first warning is added, on a line of its own; findings that are not warnings are
    // passed over.
    for (const design::LintFinding& f : v.findings)
        if (f.warning) {
            words += "\n" + f.text;
            break;
        }
    write(verdict, words);
    if (!v.solvable) {
        write(figures, "");
        return;
    }
    // A capped count is a lower bound, so a capped 1 reads "1+ winning arrangements", in the
    // plural.
    const bool one = v.grade.arrangements == 1 && !v.grade.arrangementsCapped;
    write(figures, std::to_string(v.grade.arrangements) + (v.grade.arrangementsCapped ? "+" : "") +
                       (one ? " winning arrangement" : " winning arrangements") + ", insight " +
                       std::to_string(v.grade.insight) + ", lost by " +
                       std::to_string(v.grade.lossPercent()) + "% of hasty players; " +
                       design::deductionText(v.grade.deduction.how));
}

}  // namespace tw
