#pragma once
// Reading the current level's document. These are the only readers of level
// documents; the play screen's controller GameScript derives from this, so
// the board code calls them as its own operations.
//
// `level` is a level index 0..29 into the catalogue, `i` a cell 0..34. The
// document has passed validation, so every member read here is present and
// readable; a level without a usable document reads as zeros.

#include <string>

#include "platform/Json.h"

namespace tw {

struct LevelAccess {
    static int getTurn(int level);
    static int getTime(int level);
    static int getSoilID(int level, int i);
    static int getSoilRotation(int level, int i);
    static int getPolutionID(int level, int i);
    static int getPurifierID(int level, int i);
    static bool soilHasWater(int level, int i);
    static bool isEndSoil(int level, int i);
    static bool soilHasPurifier(int level, int i);
    static bool soilHasPolution(int level, int i);

    /// True when the catalogue holds a usable document for `level`.
    static bool hasLevel(int level);
    /// Why `level` has no document ("" when it has one).
    static std::string levelProblem(int level);

private:
    static JsonNode root(int level);
    static int cellInt(int level, int i, const char* member);
    static bool cellBool(int level, int i, const char* member);
};

}  // namespace tw
