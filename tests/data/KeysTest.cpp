// The saved keys: their names, their defaults on a fresh install, and the
// section that is saved at once.

#include <gtest/gtest.h>

#include "data/Constant.h"
#include "data/SectionState.h"
#include "platform/Store.h"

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
