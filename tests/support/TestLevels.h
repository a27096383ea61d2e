#pragma once
// Small level documents built in code for the board and flow tests: name
// the cells that matter, the rest are empty, and put the document where the
// board reads it (catalogue entry 0).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/PlayState.h"
#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "design/LevelDoc.h"

namespace tw::testlevels {

// Template indices, as SoilTemplates.cpp lists them.
constexpr int kEnd = 1;         // end tile, opening 0: a sprout or a source
constexpr int kStraight = 2;    // openings 0, 3
constexpr int kSharp = 3;       // openings 0, 1
constexpr int kWide = 4;        // openings 0, 2
constexpr int kStar = 5;        // openings 0, 2, 4
constexpr int kFan = 6;         // openings 5, 0, 1
constexpr int kBranchLeft = 8;  // openings 0, 3, 5
constexpr int kSpring = 12;     // own soilID 0, opening 0
constexpr int kStone = 13;      // own soilID 0, no openings
constexpr int kDoor = 14;       // opening 0

// One cell of a test level: its place and the cell as the document has
// it; cells not named are empty.
struct CellSetup {
    int cell = 0;
    design::LevelCell look;
};

// A whole level document, written as the level makers' tools write one;
// `raw` replaces the text of single cells (the writer puts one a line).
inline std::string levelText(const std::vector<CellSetup>& cells, int turn = 0,
                             const std::map<int, std::string>& raw = {}, int time = 0) {
    design::LevelDoc level;
    level.turn = turn;
    level.time = time;
    for (const CellSetup& c : cells) level.cells[static_cast<std::size_t>(c.cell)] = c.look;
    std::istringstream lines(design::levelText(level));
    std::string out, line;
    int cell = -1;  // the cell on this line, once the list has begun
    while (std::getline(lines, line)) {
        // The writer leaves out a limit below 1 as none; the board is
        // handed one as it is.
        if (line == "{" && turn < 0) line += "\n\"turn\": " + std::to_string(turn) + ",";
        if (cell >= 0 && cell < kCellCount) {
            if (const auto r = raw.find(cell); r != raw.end()) line = r->second + (cell + 1 < kCellCount ? "," : "");
            ++cell;
        } else if (line.rfind("\"soilList\"", 0) == 0) {
            cell = 0;
        }
        out += line + "\n";
    }
    return out;
}

// Puts the document into catalogue entry 0, where the board reads it.
inline void loadLevel(const std::string& text) {
    std::string why;
    ASSERT_TRUE(design::loadLevelText(text, "test", &why)) << why;
}

// The play flags as a new run of the app has them.
inline void resetPlayState() {
    PlayState::selectedLevel = 0;
    PlayState::hasRotateCount = false;
    PlayState::hasTimeRequire = false;
    PlayState::isGameOver = false;
    PlayState::isComplete = false;
    PlayState::rotateCount = 0;
    PlayState::timeRequire = 0;
}

}  // namespace tw::testlevels
