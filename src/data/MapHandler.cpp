/*
 * Builds a section's level catalogue by reading, parsing and validating one level after another. A
 * stored copy that passes parseLevel ends the search for that level; otherwise the shipped asset
 * is tried, and if that fails too the entry keeps a reason instead of a document. The raw texts
 * stay in the handler's members, while the catalogue itself is static and so shared by all
 * handlers.
 */
#include "data/MapHandler.h"

#include "data/Conversions.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Files.h"
#include "platform/Services.h"

namespace tw {

std::vector<CatalogueEntry> MapHandler::jsonMapList;
int MapHandler::loadedSection = 0;

// With no section chosen in this run sectionID is 0, which load turns away, so the choice has to
// come before this screen starts.
void MapHandler::start() {
    App& app = scene().app();
    load(SectionState::sectionID, app.files(), app.log());
}

std::string MapHandler::readTextFile(Files& files, const std::string& path) {
    auto bytes = files.readFile(path);
    if (!bytes) return {};
    return dropLineBreaks(*bytes);
}

std::string MapHandler::storedPath(const Files& files, int section, int level) {
    return files.dataDir() + "/lv" + std::to_string(section) + "_" + std::to_string(level) + ".txt";
}

std::string MapHandler::shippedPath(int section, int level) {
    return "Level/lv" + std::to_string(section) + "_" + std::to_string(level);
}

void MapHandler::load(int section, Files& files, Log& log) {
    // Must come before the tables below are indexed with section - 1.
    if (section < 1 || section > kSectionCount) return;

    std::array<std::array<std::string, kLevelsPerSection>*, kSectionCount> shipped{
        &section1LevelList, &section2LevelList, &section3LevelList, &section4LevelList};
    std::array<std::array<std::string, kLevelsPerSection>*, kSectionCount> stored{
        &section1LevelListText, &section2LevelListText, &section3LevelListText, &section4LevelListText};
    auto& shippedTexts = *shipped[section - 1];
    auto& storedTexts = *stored[section - 1];
    shippedTexts = {};
    storedTexts = {};

    std::vector<CatalogueEntry> list(kLevelsPerSection);
    for (int n = 1; n <= kLevelsPerSection; ++n) {
        const int k = n - 1;
        const std::string name = levelName(section, n);
        CatalogueEntry& entry = list[k];

        // A downloaded copy wins, but only when it is a usable level: a
        // damaged download must not make the level unplayable for good.
        const std::string storedFile = storedPath(files, section, n);
        if (files.exists(storedFile)) {
            mytxtDataText = readTextFile(files, storedFile);
            // Kept even when the parse below fails, so a rejected download can still be looked at
            // beside the shipped text.
            storedTexts[k] = mytxtDataText;
            std::string why;
            // The ".txt" in the name tells a stored copy's message from a shipped one's.
            if (auto doc = parseLevel(mytxtDataText, name + ".txt", templateCount_, &why)) {
                entry.doc = std::make_shared<const JsonDocument>(std::move(*doc));
                entry.fromStoredCopy = true;
                continue;
            }
            log.line(why + "; using the shipped copy");
        }

        auto text = files.readAsset(shippedPath(section, n));
        if (!text) {
            entry.problem = name + ": the level is missing";
            log.line(entry.problem);
            continue;
        }
        mytxtData = *text;
        shippedTexts[k] = mytxtData;
        std::string why;
        if (auto doc = parseLevel(mytxtData, name, templateCount_, &why)) {
            entry.doc = std::make_shared<const JsonDocument>(std::move(*doc));
        } else {
            entry.problem = why;
            log.line(why);
        }
    }
    currentLevelList = &shippedTexts;
    currentLevelListText = &storedTexts;
    // The list is swapped in only once complete, with one entry per level, usable or not.
    jsonMapList = std::move(list);
    loadedSection = section;
}

}  // namespace tw
