#pragma once
// Small components that text blocks and scroll contents carry: opening the
// address behind a tapped link, sizing a text block and a scroll content to
// the screen, and a diagnostic that reports where a list sits.

#include <string>

#include "platform/Node.h"

namespace tw {

class LayoutRect;
class ScrollView;

/// The index of the first drawn link at or below `text` (in draw order)
/// whose area holds the logical point (x, y); -1 when none does.
int linkIndexAt(Node& text, float x, float y);
/// The link with that index below `text`, or null.
const Link* linkAt(Node& text, int index);

/// Opens the address of a link the player taps in `text`.
class TestOpenLink : public Component {
public:
    /// The address opened last.
    std::string url;
    /// The text block whose links are watched; its own node when null.
    Node* text = nullptr;

    /// On a press in this frame: logs and opens the link under the pointer.
    void update(float dt) override;
};

/// Sizes a text block to a tenth of the screen's longer side and sets its
/// vertical offset from that, one frame after the screen's height changed.
class TextScaler : public Component {
public:
    Node* txtGo = nullptr;  // the block; its own node when null
    bool needChange = false;
    float screenHeight = 0;
    float newY = 0;
    float modY = 0;
    Label* txtTm = nullptr;       // the block's text, taken at start
    LayoutRect* txtRt = nullptr;  // the block's rectangle, taken at start

    /// Takes the block's text and rectangle.
    void start() override;
    /// Lays the block out when due, then watches the screen height.
    void update(float dt) override;
};

/// Sizes a scroll content to the height of the text it holds.
class TestScroll : public Component {
public:
    Node* txtRTObject = nullptr;     // the text that sets the height
    LayoutRect* contentRT = nullptr; // the content to size
    bool firstRun = true;
    bool needChange = true;
    float screenHeight = 0;
    float newY = 0;
    Label* tmp = nullptr;  // the text of txtRTObject, taken at start

    /// Takes the text and the screen height.
    void start() override;
    /// Measures the text and sizes the content when due.
    void update(float dt) override;
};

/// A diagnostic: logs where its node sits whenever the pointer comes up.
class CenterOnObject : public Component {
public:
    ScrollView* dragPanel = nullptr;

    /// On a release in this frame: writes "pos (x, y, z)" to the log.
    void update(float dt) override;
};

}  // namespace tw
