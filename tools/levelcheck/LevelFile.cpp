#include "tools/levelcheck/LevelFile.h"

#include "board/SoilTemplates.h"
#include "data/Conversions.h"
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
    // Read as the game reads a stored copy: line breaks dropped.
    auto doc = parseLevel(dropLineBreaks(*bytes), levelName(path), static_cast<int>(soilTemplates().size()), error);
    if (!doc) return false;
    MapHandler::jsonMapList.assign(kLevelsPerSection, CatalogueEntry{});
    MapHandler::jsonMapList[0].doc = std::make_shared<const JsonDocument>(std::move(*doc));
    return true;
}

}  // namespace tw::levelcheck
