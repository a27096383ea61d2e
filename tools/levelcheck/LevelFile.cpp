#include "tools/levelcheck/LevelFile.h"

#include <algorithm>

#include "board/SoilTemplates.h"
#include "data/Conversions.h"
#include "data/LevelAccess.h"
#include "data/MapHandler.h"
#include "platform/Files.h"

namespace tw::levelcheck {

std::string levelName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool loadLevelFile(const std::string& path, std::string* error) {
    DiskFiles files(".", ".");
    auto bytes = files.readFile(path);
    if (!bytes) {
        if (error) *error = levelName(path) + ": cannot be read";
        return false;
    }
    return loadLevelText(*bytes, levelName(path), error);
}

bool loadLevelText(const std::string& text, const std::string& name, std::string* error) {
    // Read as the game reads a stored copy: line breaks dropped.
    auto doc = parseLevel(dropLineBreaks(text), name, static_cast<int>(soilTemplates().size()), error);
    if (!doc) return false;
    MapHandler::jsonMapList.assign(kLevelsPerSection, CatalogueEntry{});
    MapHandler::jsonMapList[0].doc = std::make_shared<const JsonDocument>(std::move(*doc));
    return true;
}

LevelDoc loadedLevel() {
    LevelDoc level;
    level.turn = std::max(0, LevelAccess::getTurn(0));
    level.time = std::max(0, LevelAccess::getTime(0));
    for (int i = 0; i < kCellCount; ++i) {
        if (isUnusedCell(i)) continue;
        LevelCell& c = level.cells[static_cast<std::size_t>(i)];
        c.soilID = LevelAccess::getSoilID(0, i);
        c.rotation = LevelAccess::getSoilRotation(0, i);
        c.hasWater = LevelAccess::soilHasWater(0, i);
        c.isEnd = LevelAccess::isEndSoil(0, i);
        c.hasPurifier = LevelAccess::soilHasPurifier(0, i);
        c.purifierID = LevelAccess::getPurifierID(0, i);
        c.hasPolution = LevelAccess::soilHasPolution(0, i);
        c.polutionID = LevelAccess::getPolutionID(0, i);
    }
    return level;
}

std::string levelText(const LevelDoc& level) {
    auto b = [](bool v) { return v ? "true" : "false"; };
    std::string text = "{\n";
    if (level.turn > 0) text += "\"turn\": " + std::to_string(level.turn) + ",\n";
    if (level.time > 0) text += "\"time\": " + std::to_string(level.time) + ",\n";
    text += "\"soilList\": [\n";
    for (int i = 0; i < kCellCount; ++i) {
        const LevelCell& c = level.cells[static_cast<std::size_t>(i)];
        if (isUnusedCell(i)) {
            text += "{}";
        } else {
            text += "{\"soilID\": " + std::to_string(c.soilID) + ", \"rotation\": " + std::to_string(c.rotation) +
                    ", \"hasWater\": " + b(c.hasWater) + ", \"isEnd\": " + b(c.isEnd) +
                    ", \"hasPurifier\": " + b(c.hasPurifier) + ", \"purifierID\": " + std::to_string(c.purifierID) +
                    ", \"hasPolution\": " + b(c.hasPolution) + ", \"polutionID\": " + std::to_string(c.polutionID) +
                    "}";
        }
        text += i + 1 < kCellCount ? ",\n" : "\n";
    }
    return text + "]}\n";
}

}  // namespace tw::levelcheck
