/*
 * Does the per-frame work of components on text and scroll nodes: matching a press to a link, and
 * sizing blocks to the screen. A link's index is its place in a list gathered anew by each call,
 * so it holds only while the drawn links below the text stay the same. The two sizing components
 * look up their text in start(), then use needChange to carry a height change from one update to
 * the next.
 */
#include "screens/TextComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/App.h"
#include "platform/SceneManager.h"
#include "ui/Widgets.h"

namespace tw {

namespace {

// The drawn nodes carrying a link at or below `text`, in draw order.
std::vector<Node*> linksBelow(Node& text) {
    std::vector<Node*> found;
    text.visit([&](Node& n) {
        if (n.link && n.isDrawn()) found.push_back(&n);
    });
    return found;
}

// The area is centred on the node, its edges count as inside, and rotation is ignored. The
// absolute value keeps the half sizes positive when a scale is negative.
bool linkContains(const Node& n, float x, float y) {
    const Vec3 at = worldPosition(n);
    const Vec3 s = worldScale(n);
    const float halfW = std::fabs(n.link->width * s.x) / 2;
    const float halfH = std::fabs(n.link->height * s.y) / 2;
    return std::fabs(x - at.x) <= halfW && std::fabs(y - at.y) <= halfH;
}

std::string oneDecimal(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

}  // namespace

// Where link areas overlap, the one earliest in draw order wins.
int linkIndexAt(Node& text, float x, float y) {
    std::vector<Node*> links = linksBelow(text);
    for (std::size_t i = 0; i < links.size(); ++i)
        if (linkContains(*links[i], x, y)) return static_cast<int>(i);
    return -1;
}

// The result points into the link's node, so it must not be kept beyond that node's life.
const Link* linkAt(Node& text, int index) {
    std::vector<Node*> links = linksBelow(text);
    if (index < 0 || index >= static_cast<int>(links.size())) return nullptr;
    return &*links[index]->link;
}

void TestOpenLink::update(float) {
    App& app = scene().app();
    const Pointer& p = app.pointer();
    if (!p.pressed) return;
    Node& watched = text ? *text : node();
    const int index = linkIndexAt(watched, p.x, p.y);
    app.log().debug("Clicked on " + std::to_string(index));
    // A press that misses every link gives index -1, which linkAt turns into null.
    const Link* link = linkAt(watched, index);
    if (!link) return;
    url = link->id;
    app.log().debug("Clicked on " + url);
    app.browser().open(url);
}

void TextScaler::start() {
    Node& block = txtGo ? *txtGo : node();
    txtTm = block.label ? &*block.label : nullptr;
    txtRt = block.getComponent<LayoutRect>();
}

void TextScaler::update(float) {
    const Screen& screen = scene().app().screen();
    const float w = static_cast<float>(screen.width());
    const float h = static_cast<float>(screen.height());
    if (needChange) {
        // On a 1080 by 1920 screen newY is 192 and modY is 2, so the block sits at y = -384;
        // turned to 1920 by 1080, newY stays 192 but modY is 1.5, giving -288.
        newY = std::max(w, h) * 0.1f;
        if (txtRt) txtRt->height = newY;
        Node& block = txtGo ? *txtGo : node();
        block.position.y = -(newY * modY);
        needChange = false;
    }
    // Noticed now, laid out next frame: the rotation has settled by then.
    if (screenHeight != h) {
        modY = h > w ? 2.0f : 1.5f;
        needChange = true;
        screenHeight = h;
    }
}

void TestScroll::start() {
    tmp = txtRTObject && txtRTObject->label ? &*txtRTObject->label : nullptr;
    screenHeight = static_cast<float>(scene().app().screen().height());
}

void TestScroll::update(float) {
    const Screen& screen = scene().app().screen();
    // needChange starts out true, so this first measurement is applied in the same call. Later
    // frames use the text's own width and take 300 off: if the text measures 1000 both times, the
    // content gets 1000 at first and 700 after a height change.
    if (firstRun) {
        newY = tmp ? preferredTextHeight(*tmp, static_cast<float>(screen.width()) - 130) : 0;
        firstRun = false;
    } else {
        const LayoutRect* own = txtRTObject ? txtRTObject->getComponent<LayoutRect>() : nullptr;
        const float width = own ? own->width : static_cast<float>(screen.width());
        newY = (tmp ? preferredTextHeight(*tmp, width) : 0) - 300;
    }
    if (needChange) {
        if (contentRT) contentRT->height = newY;
        needChange = false;
    }
    // Checked after the sizing step above, so a new height is acted on in the next update.
    const float h = static_cast<float>(screen.height());
    if (screenHeight != h) {
        needChange = true;
        screenHeight = h;
    }
}

// The pointer's position is not compared with the node, so a release anywhere is logged.
void CenterOnObject::update(float) {
    App& app = scene().app();
    if (!app.pointer().released) return;
    const Vec3 at = worldPosition(node());
    app.log().debug("pos (" + oneDecimal(at.x) + ", " + oneDecimal(at.y) + ", " + oneDecimal(at.z) + ")");
}

}  // namespace tw
