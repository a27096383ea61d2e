/*
 * Builds a level in one pass: the play flags are reset first, then a tile is made for each cell
 * from a template and given its pictures, turn and water from the level document. The board node
 * adopts the tiles while soilList holds plain pointers to them, so the list is good only as long
 * as those nodes live. The flags are static, so building a second board overwrites the first
 * one's.
 */
#include "board/Board.h"

#include "data/LevelValidation.h"

namespace tw {

int PlayState::selectedLevel = 0;
bool PlayState::hasRotateCount = false;
bool PlayState::hasTimeRequire = false;
bool PlayState::isGameOver = false;
bool PlayState::isComplete = false;
int PlayState::rotateCount = 0;
int PlayState::timeRequire = 0;

void Board::setUpLimits(int level) {
    isComplete = false;
    isGameOver = false;
    rotateCount = getTurn(level);
    timeRequire = getTime(level);
    // A value of 0 or less in the document means no limit; 1 is the smallest that counts.
    hasRotateCount = rotateCount >= 1;
    hasTimeRequire = timeRequire >= 1;
}

void Board::setPolutionColor(Soil& tile, int level, int i) {
    const std::string picture = pumpPicture(getPolutionID(level, i));
    if (!picture.empty() && tile.polution && tile.polution->sprite) tile.polution->sprite->name = picture;
}

Soil& Board::makeTile(int templateIndex, int cell) {
    Node& tile = boardNode_->adopt(getSoilTemplateById(templateIndex).build());
    // Named after the cell so every tile has its own path ("board/cell12").
    tile.rename("cell" + std::to_string(cell));
    return *tile.getComponent<Soil>();
}

bool Board::initLevel(int level) {
    // A level that failed validation builds nothing: no half-built board.
    if (!boardNode_ || !hasLevel(level)) return false;
    setUpLimits(level);
    soilList.clear();
    for (int i = 0; i < kCellCount; ++i) {
        // An unused cell still gets a hidden tile from template 0: skipping it would shift the
        // later entries, and soilList[i] would no longer be cell i.
        if (isUnusedCell(i)) {
            Soil& tile = makeTile(0, i);
            tile.node().setShown(false);
            soilList.push_back(&tile);
            continue;
        }
        const int s = getSoilID(level, i);
        Soil& tile = makeTile(s, i);
        tile.cell = i;
        tile.node().position = cellCentre(i);
        if (s == kEndTemplate) tile.IsEnd(isEndSoil(level, i));
        if (s >= 1) {
            tile.polutionID = getPolutionID(level, i);
            tile.purifierID = getPurifierID(level, i);
            // An empty picture name leaves the template's own sprite in place.
            const std::string picture = purifierPicture(tile.purifierID);
            if (!picture.empty() && tile.purifier && tile.purifier->sprite) tile.purifier->sprite->name = picture;
            setPolutionColor(tile, level, i);
        }
        tile.HasPurifier(soilHasPurifier(level, i));
        tile.HasPolution(soilHasPolution(level, i));
        if (int r = getSoilRotation(level, i); r != 0) setSoilRotation(r, tile);
        tile.HasWater(soilHasWater(level, i));
        if (s == 0) tile.node().setShown(false);
        soilList.push_back(&tile);
    }
    return true;
}

}  // namespace tw
