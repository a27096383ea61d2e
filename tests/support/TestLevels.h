#pragma once
// Small level documents built in code for the board and flow tests: name
// the cells that matter, the rest are empty, and put the document where the
// board reads it (catalogue entry 0).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/PlayState.h"
#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "platform/JsonWriter.h"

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

// One cell of a test level; cells not named are empty.
struct CellSetup {
    int cell = 0;
    int soil = 0;  // the document's "soilID": a template index
    int rotation = 0;
    bool water = false;
    bool end = false;
    bool purifier = false;
    int purifierID = 0;
    bool pump = false;
    int polutionID = 0;
};

inline std::string boolText(bool b) { return b ? "true" : "false"; }

inline std::string cellJson(const CellSetup& c) {
    JsonWriter out;
    out.beginObject()
        .member("soilID", c.soil)
        .member("rotation", c.rotation)
        .member("hasWater", c.water)
        .member("hasPurifier", c.purifier)
        .member("hasPolution", c.pump);
    // Members the board reads only on tiles that are not empty.
    if (c.soil == kEnd) out.member("isEnd", c.end);
    if (c.soil >= 1) out.member("purifierID", c.purifierID).member("polutionID", c.polutionID);
    return out.endObject().str();
}

// A whole level document; `raw` replaces the text of single cells.
inline std::string levelText(const std::vector<CellSetup>& cells, int turn = 0,
                             const std::map<int, std::string>& raw = {}, int time = 0) {
    std::vector<std::string> list(kCellCount, cellJson(CellSetup{}));
    for (const CellSetup& c : cells) list[c.cell] = cellJson(c);
    for (const auto& [i, text] : raw) list[i] = text;
    JsonWriter doc;
    doc.beginObject().member("turn", turn).member("time", time).key("soilList").beginArray(JsonWriter::Layout::Lines);
    for (const std::string& cell : list) doc.raw(cell);
    return doc.endArray().endObject().str();
}

// Puts the document into catalogue entry 0, where the board reads it.
inline void loadLevel(const std::string& text) {
    std::string why;
    auto doc = parseLevel(text, "test", static_cast<int>(soilTemplates().size()), &why);
    ASSERT_TRUE(doc) << why;
    MapHandler::jsonMapList.assign(kLevelsPerSection, CatalogueEntry{});
    MapHandler::jsonMapList[0].doc = std::make_shared<const JsonDocument>(std::move(*doc));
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
