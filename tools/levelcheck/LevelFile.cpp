#include "tools/levelcheck/LevelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "board/SoilTemplates.h"
#include "data/Conversions.h"
#include "data/LevelAccess.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"

namespace tw::levelcheck {

namespace {

// The file's bytes, read no further than the game would take: a maker's
// 1 GiB mistake is refused after the first MiB, and a FIFO or a folder is
// refused without waiting on it.
std::optional<std::string> readLevelBytes(const std::string& path, std::string* error) {
    const std::string name = levelName(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = name + ": cannot be read";
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = name + ": is not a regular file";
        return std::nullopt;
    }
    std::string bytes;
    char chunk[64 * 1024];
    while (bytes.size() <= kLevelDocumentCap) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            *error = name + ": cannot be read";
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (bytes.size() > kLevelDocumentCap) {
        *error = name + ": is larger than " + std::to_string(kLevelDocumentCap) + " bytes";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::string levelName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool loadLevelFile(const std::string& path, std::string* error) {
    std::string why;
    auto bytes = readLevelBytes(path, &why);
    if (!bytes) {
        if (error) *error = why;
        return false;
    }
    return loadLevelText(*bytes, levelName(path), error);
}

bool loadLevelText(const std::string& text, const std::string& name, std::string* error) {
    // A maker's file is both: shipped with the game, whose copy is read as
    // it is, and offered on the level service, whose downloaded copy is read
    // back from the data folder with its line breaks dropped. It must pass
    // both ways, or some players get a level that others' games refuse at
    // every check. A file that fails both ways is simply wrong; one that
    // fails one way says which.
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
        return false;
    }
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
