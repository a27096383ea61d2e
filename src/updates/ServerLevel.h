#pragma once
// One level the level service has in a version this device has not
// recorded: where to fetch it, what version it is, and where it goes.

#include <string>
#include <utility>

namespace tw {

struct ServerLevel {
    std::string link;        // address of the level file
    std::string version;     // the version the service announced
    std::string level;       // the service's own "level" value; nothing reads it
    std::string fileName;    // downloadedLevelName(section, position + 1)
    std::string versionkey;  // "ver_level" + section + "_" + position
    std::string sha256;      // the body's announced SHA-256 (lowercase hex), "" when none was

    /// Takes the service's texts as they stood in its answer and cleans
    /// them: quotes go from all three, and backslashes from the link, so the
    /// escaped slashes of a JSON string ("http:\/\/...") become plain ones.
    /// The file name and key are ours and are kept as given.
    ServerLevel(std::string link_, std::string version_, std::string level_, std::string fileName_,
                std::string versionkey_, std::string sha256_ = {})
        : link(without(without(std::move(link_), '"'), '\\')),
          version(without(std::move(version_), '"')),
          level(without(std::move(level_), '"')),
          fileName(std::move(fileName_)),
          versionkey(std::move(versionkey_)),
          sha256(std::move(sha256_)) {}

    /// `text` with every `c` removed.
    static std::string without(std::string text, char c) {
        std::string out;
        out.reserve(text.size());
        for (char ch : text)
            if (ch != c) out += ch;
        return out;
    }
};

}  // namespace tw
