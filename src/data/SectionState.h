#pragma once
// The current section and the count of answered level-update checks: state
// that lives for one run of the app and is shared by every screen. The
// level select's controller LevelScript owns it (it derives from this), so
// other code names it LevelScript::sectionID.

namespace tw {

class Store;

struct SectionState {
    /// The current section, 1 to 4; 0 until a section is chosen in this run.
    static int sectionID;
    /// Level-update checks answered in this run.
    static int checkLevelOnlineTime;

    /// Makes `id` the current section and saves it at once.
    static void setSectionID(Store& store, int id);
    /// The saved section (1 when none was saved); leaves sectionID alone.
    static int getSectionID(Store& store);
    /// The section to play: no section chosen in this run means the saved
    /// one, which becomes the current section.
    static int currentSection(Store& store);
};

}  // namespace tw
