#pragma once
// The section select's controller: the four sections in a scrolling list,
// section 2 locked until level 15 of section 1 is won, a sound toggle and
// the way home.

#include <array>

#include "platform/Node.h"

namespace tw {

class App;
class ScrollView;
class ToastMessage;

class SectionScript : public Component {
public:
    static constexpr const char* kClickSound = "click";
    static constexpr const char* kLockedText = "Complete level 1-15 to unlock";
    /// The colour of a locked section's button, pressed or not.
    static constexpr Color kLockedColor{0.5f, 0.5f, 0.5f, 1};

    // Set by the screen layout.
    ScrollView* scrollView = nullptr;
    std::array<Node*, 4> sectionList{};  // element i is section i + 1
    ToastMessage* toast = nullptr;
    Node* buttonSound = nullptr;

    /// The section whose button was pressed last; 0 when the screen opens.
    int clickedSection = 0;
    /// The sound setting as last read: 1 on, 0 off.
    int soundOn = 1;

    /// Applies the sound setting, greys a locked section 2 and schedules the
    /// list's centring.
    void start() override;

    void openSection1();
    /// Opens section 2 once it is unlocked; until then shows why not.
    void openSection2();
    void openSection3();
    void openSection4();
    void goToHome();
    /// Flips the sound setting; only a stored 1 counts as on here.
    void changeSoundState();
    /// Reads the sound setting and applies it; anything but 0 is on.
    void checkSoundState();
    /// Scrolls the list to the section played last.
    void centerOnLastSection();
    void playClickSound();

private:
    App& app() const;
    void openSection(int id);
};

}  // namespace tw
