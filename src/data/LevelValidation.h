#pragma once
// The one check a level document passes before anything is built from it.
// Past this check the board code reads members without testing them.

#include <string>

#include "platform/Json.h"

namespace tw {

constexpr int kCellCount = 35;
constexpr int kLevelsPerSection = 30;
constexpr int kSectionCount = 4;
/// The largest level document the game takes, downloaded or checked.
constexpr std::size_t kLevelDocumentCap = 1u << 20;

/// The templates a level document names by "soilID" that the rules single
/// out: the end tile (a sprout, or a water source when it starts wet; the
/// only template with "isEnd"), the stone and the door (its tiles are of
/// kind 14 too: every door shares its water with the others).
constexpr int kEndTemplate = 1;
constexpr int kStoneTemplate = 13;
constexpr int kDoorTemplate = 14;
/// The "purifierID" of the water purifier, which cleans every colour.
constexpr int kWaterPurifier = 5;

/// The name of level `number` (1..30) of `section` (1..4), "lv2_7": the
/// shipped file's name and the level's name in messages.
std::string levelName(int section, int number);
/// A downloaded copy's file name in the data folder, "lv2_7.txt".
std::string downloadedLevelName(int section, int number);
/// True for a name downloadedLevelName could have made, any numbers.
bool isDownloadedLevelName(const std::string& name);

/// Cells 31 and 33, the odd columns of the bottom row, are never read.
constexpr bool isUnusedCell(int i) { return i == 31 || i == 33; }

/// Checks a whole level document: "soilList" has 35 cells, every member that
/// the board reads is present, every integer is readable, every "soilID"
/// names one of `templateCount` templates, and "turn" and "time", when
/// present, are integers. Returns "" for a usable document, otherwise one
/// message that names the file, the cell and the member, e.g.
/// `lv2_7: cell 12: "rotation" is not an integer: "1.5"`.
std::string validateLevel(JsonNode root, const std::string& fileName, int templateCount);

/// Parses and validates level text in one go; `error` gets the reason when
/// the result is empty.
std::optional<JsonDocument> parseLevel(std::string_view text, const std::string& fileName, int templateCount,
                                       std::string* error);

}  // namespace tw
