/*
 * Checks a level document's structure before the game reads it and words the reason when it is
 * refused. parseLevel turns text into JSON and hands the root to validateLevel, which checks the
 * limits, then the cell list, then each used cell through checkInt and checkBool. Throughout, an
 * empty text means "no problem", and the first problem found ends the check, so a message names
 * one fault even if there are more.
 */
#include "data/LevelValidation.h"

#include "data/Conversions.h"

namespace tw {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// "" when `member` of `node` is present and a readable integer, else why not.
std::string checkInt(JsonNode node, const char* member, int* out = nullptr) {
    JsonNode v = node[member];
    if (v.isAbsent()) return quoted(member) + " is missing";
    auto text = v.text();
    if (!text) return quoted(member) + " is not an integer";
    auto value = parseInt32(*text);
    if (!value) return quoted(member) + " is not an integer: " + quoted(*text);
    // Written only on success, so the caller's variable keeps its value when a reason is returned.
    if (out) *out = *value;
    return {};
}

std::string checkBool(JsonNode node, const char* member) {
    JsonNode v = node[member];
    if (v.isAbsent()) return quoted(member) + " is missing";
    // Asks only that the value has a text, not which one; parseBool takes every text but "true" as
    // false.
    if (!v.text()) return quoted(member) + " is not true or false";
    return {};
}

}  // namespace

std::string levelName(int section, int number) {
    return "lv" + std::to_string(section) + "_" + std::to_string(number);
}

std::string downloadedLevelName(int section, int number) { return levelName(section, number) + ".txt"; }

bool isDownloadedLevelName(const std::string& name) {
    // More than 6 characters means at least one between "lv" and ".txt", and keeps size() - 4 from
    // wrapping below zero. What stands between is not checked: "lvx.txt" passes.
    return name.size() > 6 && name.compare(0, 2, "lv") == 0 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

std::string validateLevel(JsonNode root, const std::string& fileName, int templateCount) {
    const std::string at = fileName + ": ";
    if (!root.isObject()) return at + "not a JSON object";
    for (const char* limit : {"turn", "time"}) {
        // Both limits may be left out, but one that is present must be an integer.
        if (root[limit].isAbsent()) continue;
        if (auto why = checkInt(root, limit); !why.empty()) return at + why;
    }
    JsonNode cells = root["soilList"];
    if (cells.isAbsent()) return at + "\"soilList\" is missing";
    if (!cells.isArray()) return at + "\"soilList\" is not an array";
    if (cells.size() != kCellCount)
        return at + "\"soilList\" has " + std::to_string(cells.size()) + " cells, not " + std::to_string(kCellCount);

    for (int i = 0; i < kCellCount; ++i) {
        // An unused cell still takes its place in the list, so positions match cell numbers, but
        // its content is not looked at.
        if (isUnusedCell(i)) continue;
        const std::string cellAt = at + "cell " + std::to_string(i) + ": ";
        JsonNode cell = cells[i];
        if (!cell.isObject()) return cellAt + "not an object";
        int soilID = 0;
        if (auto why = checkInt(cell, "soilID", &soilID); !why.empty()) return cellAt + why;
        // With 15 templates, 0 to 14 pass. The upper bound comes from the caller, so it follows
        // the catalogue passed in.
        if (soilID < 0 || soilID >= templateCount)
            return cellAt + "\"soilID\" " + std::to_string(soilID) + " names no tile (there are " +
                   std::to_string(templateCount) + ")";
        if (auto why = checkInt(cell, "rotation"); !why.empty()) return cellAt + why;
        for (const char* flag : {"hasWater", "hasPurifier", "hasPolution"})
            if (auto why = checkBool(cell, flag); !why.empty()) return cellAt + why;
        if (soilID == kEndTemplate)
            if (auto why = checkBool(cell, "isEnd"); !why.empty()) return cellAt + why;
        // Both colours are required whatever the cell's flags say: a tile with "hasPurifier" false
        // still needs a "purifierID". Template 0 needs neither.
        if (soilID >= 1)
            for (const char* colour : {"purifierID", "polutionID"})
                if (auto why = checkInt(cell, colour); !why.empty()) return cellAt + why;
    }
    return {};
}

std::optional<JsonDocument> parseLevel(std::string_view text, const std::string& fileName, int templateCount,
                                       std::string* error) {
    std::string why;
    auto doc = JsonDocument::parse(text, &why);
    if (!doc) {
        // The parser's reason gets the file name here; validateLevel's messages already start with
        // it. `error` may be null, and is left untouched on success.
        if (error) *error = fileName + ": " + why;
        return std::nullopt;
    }
    why = validateLevel(doc->root(), fileName, templateCount);
    if (!why.empty()) {
        if (error) *error = why;
        return std::nullopt;
    }
    return doc;
}

}  // namespace tw
