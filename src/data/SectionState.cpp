/*
 * Keeps the chosen section in memory and in the store; currentSection() reads the store only while
 * sectionID is 0, so a section already set wins.
 */
#include "data/SectionState.h"

#include "data/Constant.h"
#include "platform/Store.h"

namespace tw {

int SectionState::sectionID = 0;
int SectionState::checkLevelOnlineTime = 0;

void SectionState::setSectionID(Store& store, int id) {
    sectionID = id;
    store.setInt(Constant::SECTION_ID, id);
    store.flush();
}

int SectionState::getSectionID(Store& store) { return SavedKeys::sectionID(store); }

int SectionState::currentSection(Store& store) {
    if (sectionID == 0) sectionID = getSectionID(store);
    return sectionID;
}

}  // namespace tw
