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

// A checked document's members as the board reads them (LevelAccess's
// reading: a limit below 1 is none).
LevelDoc levelOf(JsonNode root) {
    auto intOf = [](JsonNode v) { return parseInt32(v.textOr()).value_or(0); };
    auto boolOf = [](JsonNode v) { return parseBool(v.textOr()); };
    LevelDoc level;
    level.turn = std::max(0, intOf(root["turn"]));
    level.time = std::max(0, intOf(root["time"]));
    const JsonNode cells = root["soilList"];
    for (int i = 0; i < kCellCount; ++i) {
        if (isUnusedCell(i)) continue;
        const JsonNode cell = cells[i];
        LevelCell& c = level.cells[static_cast<std::size_t>(i)];
        c.soilID = intOf(cell["soilID"]);
        c.rotation = intOf(cell["rotation"]);
        c.hasWater = boolOf(cell["hasWater"]);
        c.isEnd = boolOf(cell["isEnd"]);
        c.hasPurifier = boolOf(cell["hasPurifier"]);
        c.purifierID = intOf(cell["purifierID"]);
        c.hasPolution = boolOf(cell["hasPolution"]);
        c.polutionID = intOf(cell["polutionID"]);
    }
    return level;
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
    return levelOf(LevelAccess::hasLevel(index) ? MapHandler::jsonMapList[static_cast<std::size_t>(index)].doc->root()
                                                : JsonNode{});
}

std::optional<LevelDoc> parseLevelDoc(const std::string& text, const std::string& name, std::string* error) {
    auto doc = checkedLevel(text, name, error);
    if (!doc) return std::nullopt;
    return levelOf(doc->root());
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
