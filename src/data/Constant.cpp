/*
 * Builds the text of each numbered store key and reads saved values back through one typed getter
 * per setting. The progress queries stack on each other: the counts and levelToPlay ask levelWon,
 * levelOpen and levelStarred, which ask the store under levelKey and starKey. Nothing is cached or
 * written here, so each answer reflects the store at the time of the call.
 */
#include "data/Constant.h"

#include "data/LevelValidation.h"
#include "platform/Store.h"

namespace tw {

// These texts are the names in players' stores. Change one, and values saved under the old name
// read as their defaults.
const std::string Constant::SECTION_ID = "sectionID";
const std::string Constant::BUY_SECTION_2 = "buy_section_2";
const std::string Constant::INTRO_SCENE_PLAYED = "intro";
const std::string Constant::LEVEL_VERSION = "ver_level";

// The underscore keeps the two numbers apart: section 1, level 12 gives "level1_12", section 11,
// level 2 gives "level11_2".
std::string SavedKeys::levelKey(int section, int level) {
    return "level" + std::to_string(section) + "_" + std::to_string(level);
}

std::string SavedKeys::starKey(int section, int level) {
    return "star" + std::to_string(section) + "_" + std::to_string(level);
}

std::string SavedKeys::versionKey(int section, int position) {
    return Constant::LEVEL_VERSION + std::to_string(section) + "_" + std::to_string(position);
}

std::string SavedKeys::dailyKey(const Date& date, const char* field) {
    return "daily_" + dateText(date) + "_" + field;
}

std::string SavedKeys::bestKey(int section, int level, const char* field) {
    return "best" + std::to_string(section) + "_" + std::to_string(level) + "_" + field;
}

std::string SavedKeys::endlessKey(int difficulty, const char* field) {
    return "endless" + std::to_string(difficulty) + "_" + field;
}

std::string SavedKeys::draftKey(int draft, const char* field) {
    return "draft" + std::to_string(draft) + "_" + field;
}

int SavedKeys::sectionID(Store& store) { return store.getInt(Constant::SECTION_ID, kDefaultSectionID); }

bool SavedKeys::levelWon(Store& store, int section, int level) {
    return store.getInt(levelKey(section, level), 0) != 0;
}

// `index` counts from 0 but keys count levels from 1, so `index` is also the number of the level
// before: index 5 is level 6 and asks whether level 5 is won.
bool SavedKeys::levelOpen(Store& store, int section, int index) {
    return index == 0 || levelWon(store, section, index);
}

int SavedKeys::levelsWon(Store& store, int section) {
    int won = 0;
    for (int n = 1; n <= kLevelsPerSection; ++n) won += levelWon(store, section, n) ? 1 : 0;
    return won;
}

bool SavedKeys::levelStarred(Store& store, int section, int level) {
    return store.getInt(starKey(section, level), 0) != 0;
}

int SavedKeys::starsWon(Store& store, int section) {
    int stars = 0;
    for (int n = 1; n <= kLevelsPerSection; ++n) stars += levelStarred(store, section, n) ? 1 : 0;
    return stars;
}

int SavedKeys::levelToPlay(Store& store, int section) {
    // `a` is an index and a + 1 its level number. With levels 1 and 2 won, the loop returns 2,
    // which is level 3.
    for (int a = 0; a < kLevelsPerSection; ++a)
        if (levelOpen(store, section, a) && !levelWon(store, section, a + 1)) return a;
    return kLevelsPerSection - 1;
}

int SavedKeys::buySection2(Store& store) { return store.getInt(Constant::BUY_SECTION_2, 0); }

int SavedKeys::introPlayed(Store& store) { return store.getInt(Constant::INTRO_SCENE_PLAYED, 0); }

std::string SavedKeys::levelVersion(Store& store, int section, int position) {
    return store.getString(versionKey(section, position), kDefaultVersion);
}

int SavedKeys::soundOn(Store& store) { return store.getInt(SOUND_ON, kDefaultSoundOn); }

bool SavedKeys::reducedMotion(Store& store, bool systemAsks) {
    // -1 stands for "never chosen"; it and any other value but 0 and 1 fall through to the
    // system's wish.
    const int stored = store.getInt(REDUCED_MOTION, -1);
    return stored == 0 || stored == 1 ? stored == 1 : systemAsks;
}

SavedKeys::Theme SavedKeys::theme(Store& store) {
    const int stored = store.getInt(THEME, kDefaultTheme);
    // The number is checked before the cast, so no value outside the enum gets through.
    return stored == kThemeNight || stored == kThemeHighContrast ? static_cast<Theme>(stored) : kThemeDay;
}

int SavedKeys::termsAccepted(Store& store) { return store.getInt(TERMS_ACCEPTED, 0); }

int SavedKeys::levelSet(Store& store) { return store.getInt(LEVEL_SET, kDefaultLevelSet); }

}  // namespace tw
