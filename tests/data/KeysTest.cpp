// The saved keys: their names, their defaults on a fresh install, the
// section that is saved at once, and progress brought on to a new set of
// levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "data/Constant.h"
#include "data/LevelSet.h"
#include "data/LevelValidation.h"
#include "data/SectionState.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "support/TempDir.h"

namespace tw {
namespace {

TEST(KeysTest, AFreshInstallReadsEveryDefault) {
    MemoryStore store;
    EXPECT_EQ(SavedKeys::sectionID(store), 1);
    for (int s = 1; s <= 4; ++s)
        for (int n = 1; n <= 30; ++n) {
            EXPECT_FALSE(SavedKeys::levelWon(store, s, n));
            EXPECT_FALSE(SavedKeys::levelStarred(store, s, n));
            // Versions count levels from 0 while the won and star keys count from 1, hence n - 1.
            // The default is the text "1", not a number.
            EXPECT_EQ(SavedKeys::levelVersion(store, s, n - 1), "1");
        }
    EXPECT_EQ(SavedKeys::buySection2(store), 0);
    EXPECT_EQ(SavedKeys::introPlayed(store), 0);
    // Sound is the one switch here that is on until the player turns it off.
    EXPECT_EQ(SavedKeys::soundOn(store), 1);
    EXPECT_EQ(SavedKeys::termsAccepted(store), 0);
}

// These names are what existing stores were written with. Under a changed name a saved value would
// no longer be found and its default would be read instead.
TEST(KeysTest, ComposedKeysUsePlainDecimals) {
    EXPECT_EQ(SavedKeys::levelKey(1, 15), "level1_15");
    EXPECT_EQ(SavedKeys::versionKey(2, 0), "ver_level2_0");
    EXPECT_EQ(SavedKeys::starKey(3, 7), "star3_7");
    EXPECT_EQ(Constant::SECTION_ID, "sectionID");
    EXPECT_EQ(Constant::BUY_SECTION_2, "buy_section_2");
    EXPECT_EQ(Constant::INTRO_SCENE_PLAYED, "intro");
    EXPECT_EQ(Constant::LEVEL_VERSION, "ver_level");
}

TEST(KeysTest, SettingsKeepTheirKeysAndReadTheirDefaults) {
    EXPECT_EQ(SavedKeys::SOUND_ON, "soundOn");
    EXPECT_EQ(SavedKeys::REDUCED_MOTION, "reducedMotion");
    EXPECT_EQ(SavedKeys::THEME, "theme");
    // Less motion follows the system's wish until the player chooses; a
    // value the game never writes counts as no choice.
    struct Case {
        const char* name;
        int stored;  // -2: absent
        bool systemAsks, reduced;
    };
    const Case motion[] = {
        {"absent, no wish", -2, false, false}, {"absent, asked", -2, true, true},
        {"chosen off, asked", 0, true, false}, {"chosen on", 1, false, true},
        {"unknown value", 7, true, true},
    };
    for (const Case& c : motion) {
        MemoryStore store;
        if (c.stored != -2) store.setInt(SavedKeys::REDUCED_MOTION, c.stored);
        EXPECT_EQ(SavedKeys::reducedMotion(store, c.systemAsks), c.reduced) << c.name;
    }
    MemoryStore store;
    EXPECT_EQ(SavedKeys::theme(store), SavedKeys::kThemeDay);
    for (const auto& [stored, theme] : {std::pair{1, SavedKeys::kThemeNight}, std::pair{2, SavedKeys::kThemeHighContrast},
                                        std::pair{0, SavedKeys::kThemeDay}, std::pair{3, SavedKeys::kThemeDay},
                                        std::pair{-1, SavedKeys::kThemeDay}}) {
        store.setInt(SavedKeys::THEME, stored);
        EXPECT_EQ(SavedKeys::theme(store), theme) << stored;
    }
}

TEST(KeysTest, StarsCountBesideTheWonLevelsOfAStoreFromBeforeStars) {
    MemoryStore store;
    // Writes only the won keys, as a store without any star keys would have them.
    for (int n = 1; n <= 5; ++n) store.setInt(SavedKeys::levelKey(2, n), 1);
    EXPECT_EQ(SavedKeys::levelsWon(store, 2), 5);
    EXPECT_EQ(SavedKeys::starsWon(store, 2), 0);
    store.setInt(SavedKeys::starKey(2, 3), 1);
    // The same level number in another section: it must not raise the count for section 2 from 1
    // to 2.
    store.setInt(SavedKeys::starKey(1, 3), 1);
    EXPECT_EQ(SavedKeys::starsWon(store, 2), 1);
    EXPECT_TRUE(SavedKeys::levelStarred(store, 2, 3));
    EXPECT_EQ(SavedKeys::levelsWon(store, 2), 5);
}

// A memory store that keeps which keys each flush made durable, and the
// keys written since the last.
class FlushRecordingStore final : public Store {
public:
    int getInt(const std::string& key, int fallback) override { return inner.getInt(key, fallback); }
    void setInt(const std::string& key, int value) override {
        inner.setInt(key, value);
        pending.push_back(key);
    }
    std::string getString(const std::string& key, const std::string& fallback) override {
        return inner.getString(key, fallback);
    }
    void setString(const std::string& key, const std::string& value) override {
        inner.setString(key, value);
        pending.push_back(key);
    }
    bool flush() override {
        flushed.push_back(pending);
        pending.clear();
        return true;
    }
    void clearRecord() {
        flushed.clear();
        pending.clear();
    }

    MemoryStore inner;
    std::vector<std::string> pending;
    std::vector<std::vector<std::string>> flushed;
};

bool listedAsChanged(int section, int level) {
    for (const LevelSet::Level& l : LevelSet::fewestChanged())
        if (l.section == section && l.level == level) return true;
    return false;
}

TEST(LevelSetTest, TheChangedLevelsAreRealLevelsListedOnce) {
    std::set<std::pair<int, int>> seen;
    for (const LevelSet::Level& l : LevelSet::fewestChanged()) {
        EXPECT_GE(l.section, 1);
        EXPECT_LE(l.section, 4);
        EXPECT_GE(l.level, 1);
        EXPECT_LE(l.level, kLevelsPerSection);
        EXPECT_TRUE(seen.insert({l.section, l.level}).second) << l.section << "-" << l.level;
    }
    EXPECT_FALSE(seen.empty());
}

// Progress won on set 2: every level of sections 1 and 2 won and starred,
// beside the sound setting. The migration takes the stars of the changed
// levels only, in the same flush as the set's number, and once.
TEST(LevelSetTest, MigrationClearsOnlyTheChangedLevelsStarsInOneFlushAndOnce) {
    FlushRecordingStore store;
    for (int s = 1; s <= 2; ++s)
        for (int n = 1; n <= kLevelsPerSection; ++n) {
            store.setInt(SavedKeys::levelKey(s, n), 1);
            store.setInt(SavedKeys::starKey(s, n), 1);
        }
    store.setInt(SavedKeys::SOUND_ON, 0);
    store.clearRecord();
    ASSERT_EQ(SavedKeys::levelSet(store), 2);

    EXPECT_TRUE(LevelSet::migrate(store));
    EXPECT_EQ(SavedKeys::levelSet(store), LevelSet::kCurrent);
    EXPECT_EQ(LevelSet::kCurrent, 3);
    for (int s = 1; s <= 2; ++s)
        for (int n = 1; n <= kLevelsPerSection; ++n) {
            EXPECT_TRUE(SavedKeys::levelWon(store, s, n)) << s << "-" << n;
            EXPECT_EQ(SavedKeys::levelStarred(store, s, n), !listedAsChanged(s, n)) << s << "-" << n;
        }
    EXPECT_EQ(SavedKeys::soundOn(store), 0);
    // Every write went in the one flush, the set's number among them.
    ASSERT_EQ(store.flushed.size(), 1u);
    EXPECT_TRUE(store.pending.empty());
    const std::vector<std::string>& batch = store.flushed[0];
    EXPECT_NE(std::find(batch.begin(), batch.end(), SavedKeys::LEVEL_SET), batch.end());
    for (const LevelSet::Level& l : LevelSet::fewestChanged())
        if (l.section <= 2)
            EXPECT_NE(std::find(batch.begin(), batch.end(), SavedKeys::starKey(l.section, l.level)), batch.end());

    // A star won again on a changed level under the new set stays.
    const LevelSet::Level again = LevelSet::fewestChanged().front();
    store.setInt(SavedKeys::starKey(again.section, again.level), 1);
    store.clearRecord();
    EXPECT_FALSE(LevelSet::migrate(store));
    EXPECT_TRUE(store.flushed.empty());
    EXPECT_TRUE(store.pending.empty());
    EXPECT_TRUE(SavedKeys::levelStarred(store, again.section, again.level));
}

TEST(LevelSetTest, AFreshStoreOnlyGetsTheSetsNumber) {
    FlushRecordingStore store;
    EXPECT_TRUE(LevelSet::migrate(store));
    ASSERT_EQ(store.flushed.size(), 1u);
    EXPECT_EQ(store.flushed[0], std::vector<std::string>{SavedKeys::LEVEL_SET});
    EXPECT_EQ(SavedKeys::levelSet(store), 3);
    EXPECT_FALSE(LevelSet::migrate(store));
    EXPECT_EQ(store.flushed.size(), 1u);
}

// On the real store: what the migration flushed is what another reader of
// the file sees while the game still runs, and a game opened later on it
// finds nothing more to do.
TEST(LevelSetTest, TheMigrationIsOnDiskAtOnceAndRunsOnlyOnce) {
    testing_support::TempDir temp("levelset");
    const std::string db = (temp.path() / "store.db").string();
    MemoryLog quiet;
    const LevelSet::Level changed = LevelSet::fewestChanged().front();
    int keptS = 1, keptN = 1;
    while (listedAsChanged(keptS, keptN)) ++keptN;
    {
        SqliteStore old(db, quiet);
        old.setInt(SavedKeys::levelKey(changed.section, changed.level), 1);
        old.setInt(SavedKeys::starKey(changed.section, changed.level), 1);
        old.setInt(SavedKeys::levelKey(keptS, keptN), 1);
        old.setInt(SavedKeys::starKey(keptS, keptN), 1);
    }
    {
        SqliteStore game(db, quiet);
        EXPECT_TRUE(LevelSet::migrate(game));
        SqliteStore reader(db, quiet);
        EXPECT_EQ(SavedKeys::levelSet(reader), 3);
        EXPECT_FALSE(SavedKeys::levelStarred(reader, changed.section, changed.level));
        EXPECT_TRUE(SavedKeys::levelWon(reader, changed.section, changed.level));
        EXPECT_TRUE(SavedKeys::levelStarred(reader, keptS, keptN));
        // Starred again under the new set, and kept.
        game.setInt(SavedKeys::starKey(changed.section, changed.level), 1);
    }
    SqliteStore later(db, quiet);
    EXPECT_FALSE(LevelSet::migrate(later));
    EXPECT_TRUE(SavedKeys::levelStarred(later, changed.section, changed.level));
}

TEST(KeysTest, SetSectionIDSavesAndFlushesButGetSectionIDOnlyReads) {
    MemoryStore store;
    // The field is static and shared by the tests. 0 stands for no section chosen yet.
    SectionState::sectionID = 0;
    EXPECT_EQ(SectionState::getSectionID(store), 1);
    // The 1 above came from the store's default, and reading it must not count as choosing a
    // section.
    EXPECT_EQ(SectionState::sectionID, 0);
    SectionState::setSectionID(store, 3);
    EXPECT_EQ(SectionState::sectionID, 3);
    EXPECT_EQ(store.getInt("sectionID", 0), 3);
    EXPECT_EQ(store.flushes, 1);
    // Put back for the tests that run after this one in the same process.
    SectionState::sectionID = 0;
}

TEST(KeysTest, NoSectionChosenInThisRunMeansTheSavedOne) {
    MemoryStore store;
    store.setInt("sectionID", 3);
    SectionState::sectionID = 0;
    EXPECT_EQ(SectionState::currentSection(store), 3);
    // The saved section has been taken over as the chosen one, so later calls return it without
    // regard to the store.
    EXPECT_EQ(SectionState::sectionID, 3);
    // A section chosen in this run stays, whatever is saved.
    SectionState::sectionID = 2;
    EXPECT_EQ(SectionState::currentSection(store), 2);
    EXPECT_EQ(store.getInt("sectionID", 0), 3);
    SectionState::sectionID = 0;
}

}  // namespace
}  // namespace tw
