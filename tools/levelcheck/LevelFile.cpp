/*
 * Reads a level document from disk, up to a size cap, and hands its text to the design layer's
 * loader under the file's bare name.
 */
#include "tools/levelcheck/LevelFile.h"

#include "platform/Files.h"

namespace tw::levelcheck {

std::string levelName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool loadLevelFile(const std::string& path, std::string* error) {
    // Read no further than the game would take.
    std::string why;
    auto bytes = readUpTo(path, kLevelDocumentCap, &why);
    if (!bytes) {
        // lintFile cuts this same "NAME: " prefix off again.
        if (error) *error = levelName(path) + ": " + why;
        return false;
    }
    return loadLevelText(*bytes, levelName(path), error);
}

}  // namespace tw::levelcheck
