#include "design/LevelDoc.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "board/SoilTemplates.h"
#include "data/Conversions.h"
#include "data/LevelAccess.h"
#include "data/MapHandler.h"

namespace tw::design {

namespace {

// A maker's file is both: shipped with the game, whose copy is read as it
// is, and offered on the level service, whose downloaded copy is read back
// from the data folder with its line breaks dropped. It must pass both ways,
// or some players get a level that others' games refuse at every check. A
// file that fails both ways is simply wrong; one that fails one way says
// which.
std::optional<JsonDocument> checkedLevel(const std::string& text, const std::string& name, std::string* error) {
    const int templates = static_cast<int>(soilTemplates().size());
    std::string whyShipped, whyDownloaded;
    auto doc = parseLevel(text, name, templates, &whyShipped);
    const bool downloaded = parseLevel(dropLineBreaks(text), name, templates, &whyDownloaded).has_value();
    if (!doc || !downloaded) {
        if (error) {
            if (!doc && !downloaded) *error = whyShipped;
            else if (!doc) *error = whyShipped + " (as a shipped copy; it passes as a downloaded level)";
            else *error = whyDownloaded + " (as a downloaded level; it passes as a shipped copy)";
        }
        return std::nullopt;
    }
    return doc;
}

}  // namespace

bool checkLevelText(const std::string& text, const std::string& name, std::string* error) {
    return checkedLevel(text, name, error).has_value();
}

bool loadLevelText(const std::string& text, const std::string& name, std::string* error) {
    auto doc = checkedLevel(text, name, error);
    if (!doc) return false;
    MapHandler::jsonMapList.assign(kLevelsPerSection, CatalogueEntry{});
    MapHandler::jsonMapList[0].doc = std::make_shared<const JsonDocument>(std::move(*doc));
    return true;
}

bool loadLevel(const LevelDoc& level, const std::string& name, std::string* error) {
    return loadLevelText(levelText(level), name, error);
}

LevelDoc loadedLevelAt(int index) {
    LevelDoc level;
    level.turn = std::max(0, LevelAccess::getTurn(index));
    level.time = std::max(0, LevelAccess::getTime(index));
    for (int i = 0; i < kCellCount; ++i) {
        if (isUnusedCell(i)) continue;
        LevelCell& c = level.cells[static_cast<std::size_t>(i)];
        c.soilID = LevelAccess::getSoilID(index, i);
        c.rotation = LevelAccess::getSoilRotation(index, i);
        c.hasWater = LevelAccess::soilHasWater(index, i);
        c.isEnd = LevelAccess::isEndSoil(index, i);
        c.hasPurifier = LevelAccess::soilHasPurifier(index, i);
        c.purifierID = LevelAccess::getPurifierID(index, i);
        c.hasPolution = LevelAccess::soilHasPolution(index, i);
        c.polutionID = LevelAccess::getPolutionID(index, i);
    }
    return level;
}

LevelDoc loadedLevel() { return loadedLevelAt(0); }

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

}  // namespace tw::design
