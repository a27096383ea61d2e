#include "tools/levelcheck/LevelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "board/SoilTemplates.h"
#include "data/Conversions.h"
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
    // A maker's file is both: shipped with the game, read with line breaks
    // dropped, and offered on the level service, whose body the download
    // takes exactly as it is. It must pass both ways, or some players get a
    // level that others' games refuse at every check.
    const std::string name = levelName(path);
    const int templates = static_cast<int>(soilTemplates().size());
    // A file that fails both ways is simply wrong; one that fails one way
    // says which.
    std::string whyDownloaded;
    auto doc = parseLevel(dropLineBreaks(*bytes), name, templates, &why);
    const bool downloaded = parseLevel(*bytes, name, templates, &whyDownloaded).has_value();
    if (!doc || !downloaded) {
        if (error) {
            if (!doc && !downloaded) *error = why;
            else if (!doc) *error = why + " (as a shipped copy; it passes as a downloaded level)";
            else *error = whyDownloaded + " (as a downloaded level; it passes as a shipped copy)";
        }
        return false;
    }
    MapHandler::jsonMapList.assign(kLevelsPerSection, CatalogueEntry{});
    MapHandler::jsonMapList[0].doc = std::make_shared<const JsonDocument>(std::move(*doc));
    return true;
}

}  // namespace tw::levelcheck
