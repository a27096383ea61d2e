#pragma once
// The level catalogue: the 30 level documents of the current section, each
// taken from the downloaded copy when there is a usable one and from the
// copy that ships with the game otherwise.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/LevelValidation.h"
#include "platform/Json.h"
#include "platform/Node.h"

namespace tw {

class Files;
class Log;

/// One level of the catalogue: its document, or the reason it has none.
struct CatalogueEntry {
    std::shared_ptr<const JsonDocument> doc;
    std::string problem;  // why there is no document; "" when there is one
    bool fromStoredCopy = false;
    bool usable() const { return doc != nullptr; }
};

/// The loader. As a component it loads the current section when its screen
/// starts; tools and tests call load() directly.
class MapHandler : public Component {
public:
    /// `templateCount` is the number of tile templates a "soilID" may name.
    explicit MapHandler(int templateCount) : templateCount_(templateCount) {}

    /// The catalogue itself, level index 0..29; empty until the first load.
    static std::vector<CatalogueEntry> jsonMapList;
    /// The section whose levels jsonMapList holds; 0 before the first load.
    static int loadedSection;

    /// Fills jsonMapList for the current section (LevelScript::sectionID).
    void start() override;
    /// Fills jsonMapList for `section`; a section outside 1..4 loads nothing
    /// and the catalogue keeps what it held.
    void load(int section, Files& files, Log& log);

    /// The whole text of a stored file with its line breaks (LF, CR, CR LF)
    /// and a leading byte-order mark removed; "" when it cannot be read.
    static std::string readTextFile(Files& files, const std::string& path);

    /// Where the downloaded copy of level n (1..30) of section s lives.
    static std::string storedPath(const Files& files, int section, int level);
    /// The shipped resource of level n of section s.
    static std::string shippedPath(int section, int level);

    // The texts behind the last load, kept for diagnostics: the shipped and
    // stored texts of each section (only the loaded section's are filled; an
    // entry is empty when that copy was not read).
    std::array<std::string, kLevelsPerSection> section1LevelList, section2LevelList, section3LevelList,
        section4LevelList;
    std::array<std::string, kLevelsPerSection>* currentLevelList = nullptr;
    std::string mytxtData;
    std::array<std::string, kLevelsPerSection> section1LevelListText, section2LevelListText,
        section3LevelListText, section4LevelListText;
    std::array<std::string, kLevelsPerSection>* currentLevelListText = nullptr;
    std::string mytxtDataText;

private:
    int templateCount_;
};

}  // namespace tw
