#pragma once
// The intro story's controller: two smoke loops, four pages of story in a
// text frame, the character's three moves, a burst of effect frames, the
// water filling up, and the hand-over to the level select. Every step runs
// from a timer named after it or from the end of one of the screen's own
// animations, so the story plays by itself once the screen opens.

#include <array>
#include <string>
#include <vector>

#include "platform/Node.h"

namespace tw {

class UIScaleAnimation;

class IntroControl : public Component {
public:
    // Seconds between two frames of every looping step (smoke, effect, water).
    static constexpr double kFrameSeconds = 0.2;
    // Seconds a page of the story stays up before the next page step.
    static constexpr double kPageSeconds = 8.0;
    // Seconds between the last water frame and the closing transition.
    static constexpr double kChangeSceneDelay = 2.0;

    // Screen objects, set by the screen layout.
    Node* water = nullptr;                 // sprite "n1".."n8"
    Node* nhanvat = nullptr;               // the character
    Node* khoito = nullptr;                // big smoke, sprite "khoito1"/"khoito2"
    Node* khoinho = nullptr;               // small smoke, sprite "khoi1".."khoi3"
    Node* hieuung = nullptr;               // holder of the effect frames
    UIScaleAnimation* otext = nullptr;     // the text frame's pop-in; the pages are its children
    std::vector<Node*> textArray;          // the story pages, page 0 shown at first
    std::vector<Node*> hieuungArray;       // the effect frames, hidden at first
    Node* changeScene = nullptr;           // closing transition, hidden until activated

    /// The character's three moves as data: 0 walks in, 1 goes to the spring,
    /// 2 floats up. Each is copied onto the character when played, so its
    /// onEnd is whatever the layout bound here at that moment.
    std::array<Tween, 3> nhanvatTweens;

    // The sequence's state.
    int khoinhocount = 1;
    int khoitocount = 1;
    int textCount = 1;
    int hieuUngCount = 0;
    int waterCount = 1;

    /// Starts both smoke loops and the first page step.
    void start() override;

    /// Small smoke: khoi2, khoi3, khoi1, khoi2, ...
    void AnimKhoiNho();
    /// Big smoke: khoito2, khoito1, khoito2, ...
    void AnimKhoiTo();
    /// Turns the page; after the third page closes the frame and moves the character.
    void NextText();
    /// Shows the next effect frame; after the eighth hides them and starts the water.
    void AnimHieuUng();
    /// Shows the next water frame; after the eighth schedules the closing transition.
    void AnimWater();
    /// Activates the closing transition.
    void ChangeScene();
    /// Pops the text frame in again with the next page and restarts the page timer.
    void showLastText();
    /// Floats the character up and starts the effect burst.
    void FloatNhanVat();
    /// Records that the intro has been seen and opens the level select;
    /// only the first call of a showing does anything.
    void toLevelScene();
    /// Jumps to the end of the story, as the player asks with the skip
    /// button or the back key.
    void skip();
    /// A tap anywhere on the story: once the first page is up, the second
    /// such tap skips.
    void tapAnywhere();

    /// Plays the character's move `index` (0 to 2) forward from its start.
    void playNhanVat(int index);

private:
    void showPage(int index);

    bool firstPageUp_ = false;
    int tapsSinceFirstPage_ = 0;
    bool handedOver_ = false;
};

}  // namespace tw
