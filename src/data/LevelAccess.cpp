/*
 * Looks up single values of a level document in MapHandler's list, searching from the root again
 * on each call and keeping nothing in between. The cell getters go through cellInt or cellBool,
 * which start at root; a level without a usable document gives an empty node there, and so 0 or
 * false.
 */
#include "data/LevelAccess.h"

#include "data/Conversions.h"
#include "data/MapHandler.h"

namespace tw {

JsonNode LevelAccess::root(int level) {
    // This test guards both the list index and the use of doc in the next step.
    if (!hasLevel(level)) return {};
    return MapHandler::jsonMapList[level].doc->root();
}

bool LevelAccess::hasLevel(int level) {
    // The range is tested first, since the list may hold fewer levels than asked for, or none.
    return level >= 0 && level < static_cast<int>(MapHandler::jsonMapList.size()) &&
           MapHandler::jsonMapList[level].usable();
}

std::string LevelAccess::levelProblem(int level) {
    if (level < 0 || level >= static_cast<int>(MapHandler::jsonMapList.size())) return "no level is loaded";
    return MapHandler::jsonMapList[level].problem;
}

namespace {
int intOf(JsonNode v) { return parseInt32(v.textOr()).value_or(0); }
}  // namespace

int LevelAccess::getTurn(int level) {
    JsonNode v = root(level)["turn"];
    // Validation lets a level omit its limits, so an absent one reads as 0.
    return v.isAbsent() ? 0 : intOf(v);
}

int LevelAccess::getTime(int level) {
    JsonNode v = root(level)["time"];
    return v.isAbsent() ? 0 : intOf(v);
}

int LevelAccess::cellInt(int level, int i, const char* member) { return intOf(root(level)["soilList"][i][member]); }

bool LevelAccess::cellBool(int level, int i, const char* member) {
    // Only the exact text "true" counts; validation lets other texts through, and they read as
    // false.
    return parseBool(root(level)["soilList"][i][member].textOr());
}

int LevelAccess::getSoilID(int level, int i) { return cellInt(level, i, "soilID"); }
int LevelAccess::getSoilRotation(int level, int i) { return cellInt(level, i, "rotation"); }
int LevelAccess::getPolutionID(int level, int i) { return cellInt(level, i, "polutionID"); }
int LevelAccess::getPurifierID(int level, int i) { return cellInt(level, i, "purifierID"); }
bool LevelAccess::soilHasWater(int level, int i) { return cellBool(level, i, "hasWater"); }
bool LevelAccess::isEndSoil(int level, int i) { return cellBool(level, i, "isEnd"); }
bool LevelAccess::soilHasPurifier(int level, int i) { return cellBool(level, i, "hasPurifier"); }
bool LevelAccess::soilHasPolution(int level, int i) { return cellBool(level, i, "hasPolution"); }

}  // namespace tw
