#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/DrawMath.h"

using namespace tw;

namespace {

constexpr float kEps = 1e-3f;

void place(Node& n, Vec3 pos, float rot, Vec3 scale) {
    n.position = pos;
    n.rotation = rot;
    n.scale = scale;
}

// Rebuilds a map from a placement, as the blit will draw it.
Affine2 rebuild(const Placement& p) {
    Node n;
    place(n, {p.x, p.y, 0}, p.angle, {p.scaleX, p.scaleY, 1});
    return localTransform(n);
}

}  // namespace

// Where points of a child land: the order translate, rotate (counter-
// clockwise), scale, and the parent's map applied after the child's.
TEST(DrawMath, WorldTransformComposesParentAfterChild) {
    struct Case {
        const char* name;
        Vec3 parentPos;
        float parentRot;
        Vec3 parentScale;
        Vec3 childPos;
        float childRot;
        Vec3 childScale;
        Vec3 local;     // a point in the child's frame
        Vec3 expected;  // where it lands in the world
    };
    const std::vector<Case> cases = {
        {"identity", {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}, 0, {1, 1, 1}, {3, 4, 0}, {3, 4, 0}},
        {"parent turns child's offset ccw", {100, 0, 0}, 90, {1, 1, 1}, {10, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}, {100, 10, 0}},
        {"parent scale stretches child's offset", {0, 0, 0}, 0, {2, 3, 1}, {10, 10, 0}, 0, {1, 1, 1}, {0, 0, 0}, {20, 30, 0}},
        {"scale before rotation", {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}, 90, {2, 1, 1}, {1, 0, 0}, {0, 2, 0}},
        {"tile tap turns clockwise", {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}, -90, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}},
        {"rotations add", {5, 5, 0}, 30, {1, 1, 1}, {0, 0, 0}, 60, {1, 1, 1}, {1, 0, 0}, {5, 6, 0}},
        {"mirrored parent", {0, 0, 0}, 0, {-1, 1, 1}, {10, 0, 0}, 90, {1, 1, 1}, {1, 0, 0}, {-10, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node parent("p");
        Node& child = parent.addChild("c");
        place(parent, c.parentPos, c.parentRot, c.parentScale);
        place(child, c.childPos, c.childRot, c.childScale);
        Vec3 got{};
        visitDrawn(parent, [&](Node& n, const Affine2& world) {
            if (&n == &child) got = world.apply(c.local.x, c.local.y);
        });
        EXPECT_NEAR(got.x, c.expected.x, kEps);
        EXPECT_NEAR(got.y, c.expected.y, kEps);
    }
}

// The blit draws from a placement; whatever the placement says must give
// back the map it came from, mirrored ones included.
TEST(DrawMath, DecomposeRebuildsTheSameMap) {
    struct Case {
        Vec3 pos;
        float rot;
        Vec3 scale;
        float angle, scaleX, scaleY;
    };
    const std::vector<Case> cases = {
        {{1, 2, 0}, 0, {1, 1, 1}, 0, 1, 1},
        {{-40, 7, 0}, -60, {0.5f, 0.5f, 1}, -60, 0.5f, 0.5f},
        {{0, 0, 0}, 135, {2, 3, 1}, 135, 2, 3},
        {{0, 0, 0}, 0, {1, -1, 1}, 0, 1, -1},
        {{0, 0, 0}, 30, {-2, 1, 1}, -150, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rot);
        Node n;
        place(n, c.pos, c.rot, c.scale);
        Affine2 m = localTransform(n);
        Placement p = decompose(m);
        EXPECT_NEAR(p.x, c.pos.x, kEps);
        EXPECT_NEAR(p.y, c.pos.y, kEps);
        EXPECT_NEAR(p.angle, c.angle, kEps);
        EXPECT_NEAR(p.scaleX, c.scaleX, kEps);
        EXPECT_NEAR(p.scaleY, c.scaleY, kEps);
        Affine2 back = rebuild(p);
        for (float v : {back.a - m.a, back.b - m.b, back.c - m.c, back.d - m.d, back.tx - m.tx, back.ty - m.ty})
            EXPECT_NEAR(v, 0, kEps);
    }
}

TEST(DrawMath, VisitDrawnSkipsHiddenSubtreesAndKeepsDrawOrder) {
    Node root("root");
    Node& a = root.addChild("a");
    a.addChild("a1");
    Node& b = root.addChild("b");
    b.addChild("b1");
    root.addChild("c");
    b.setShown(false);
    std::vector<std::string> seen;
    visitDrawn(root, [&](Node& n, const Affine2&) { seen.push_back(n.name()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "a", "a1", "c"}));

    // Starting below a hidden parent draws nothing.
    seen.clear();
    visitDrawn(*b.find("b1"), [&](Node& n, const Affine2&) { seen.push_back(n.name()); });
    EXPECT_TRUE(seen.empty());
}

TEST(DrawMath, LetterboxFitsThePortraitScreenAndRoundTrips) {
    struct Case {
        int w, h;
        Insets safe;
        float scale, x, y;
    };
    const std::vector<Case> cases = {
        {720, 1280, {}, 1, 0, 0},
        {450, 800, {}, 0.625f, 0, 0},
        {1920, 1080, {}, 0.84375f, 656, 0},  // bars left and right
        {900, 2000, {}, 1.25f, 0, 200},      // bars above and below
        // A notch of 100 pixels and a gesture bar of 60: the screen fits
        // between them, still centred across.
        {900, 2000, {100, 0, 60, 0}, 1.25f, 0, 100 + 120},
        {900, 1760, {100, 0, 60, 0}, 1.25f, 0, 100},
        // Sideways, the notch on the left.
        {2000, 900, {0, 0, 0, 120}, 0.703125f, 120 + 686, 0},
        // Insets that leave nothing are ignored.
        {450, 800, {500, 0, 400, 0}, 0.625f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " top " + std::to_string(c.safe.top));
        Letterbox box = letterbox(c.w, c.h, c.safe);
        EXPECT_NEAR(box.scale, c.scale, 1e-5f);
        EXPECT_NEAR(box.x, c.x, kEps);
        EXPECT_NEAR(box.y, c.y, kEps);
        // The logical centre is the middle of the box; y grows upwards.
        Vec3 centre = box.toPixel(0, 0);
        EXPECT_NEAR(centre.x, c.x + box.width / 2, kEps);
        EXPECT_NEAR(centre.y, c.y + box.height / 2, kEps);
        Vec3 top = box.toPixel(-360, 640);
        EXPECT_NEAR(top.x, c.x, kEps);
        EXPECT_NEAR(top.y, c.y, kEps);
        Vec3 back = box.toLogical(box.toPixel(123, -456).x, box.toPixel(123, -456).y);
        EXPECT_NEAR(back.x, 123, 1e-2f);
        EXPECT_NEAR(back.y, -456, 1e-2f);
    }
}

TEST(DrawMath, MirroredBackdropCoversTheWindowAroundTheScreen) {
    struct Piece {
        float x, y, w, h;      // in the window
        float sx, sy, sw, sh;  // of the picture
        bool flipX, flipY;
    };
    struct Case {
        const char* name;
        int w, h;
        std::vector<Piece> pieces;
    };
    // A phone of 390 x 844 (the screen 390 x 693.3 at y 75), a desktop of
    // 1920 x 1080 (the screen 607.5 x 1080 at x 656: more than one mirror
    // image to each side), and a window just as wide but in whole steps.
    const std::vector<Case> cases = {
        {"fits", 720, 1280, {}},
        {"phone", 390, 844,
         {{0, 0, 390, 75, 0, 0, 1, 75 / 693.33333f, false, true},
          {0, 768.33333f, 390, 75.66667f, 0, 1 - 75.66667f / 693.33333f, 1, 75.66667f / 693.33333f, false, true}}},
        {"desktop", 1920, 1080,
         {{0, 0, 48.5f, 1080, 559 / 607.5f, 0, 48.5f / 607.5f, 1, false, false},
          {48.5f, 0, 607.5f, 1080, 0, 0, 1, 1, true, false},
          {1263.5f, 0, 607.5f, 1080, 0, 0, 1, 1, true, false},
          {1871, 0, 49, 1080, 0, 0, 49 / 607.5f, 1, false, false}}},
        {"very wide", 3000, 1280,
         {{0, 0, 420, 1280, 0.41666667f, 0, 0.58333333f, 1, false, false},
          {420, 0, 720, 1280, 0, 0, 1, 1, true, false},
          {1860, 0, 720, 1280, 0, 0, 1, 1, true, false},
          {2580, 0, 420, 1280, 0, 0, 0.58333333f, 1, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MirrorPiece> got = mirrorAround(letterbox(c.w, c.h), c.w, c.h);
        ASSERT_EQ(got.size(), c.pieces.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const Piece& want = c.pieces[i];
            EXPECT_NEAR(got[i].dstX, want.x, 1e-2f);
            EXPECT_NEAR(got[i].dstY, want.y, 1e-2f);
            EXPECT_NEAR(got[i].dstW, want.w, 1e-2f);
            EXPECT_NEAR(got[i].dstH, want.h, 1e-2f);
            EXPECT_NEAR(got[i].srcX, want.sx, 1e-4f);
            EXPECT_NEAR(got[i].srcY, want.sy, 1e-4f);
            EXPECT_NEAR(got[i].srcW, want.sw, 1e-4f);
            EXPECT_NEAR(got[i].srcH, want.sh, 1e-4f);
            EXPECT_EQ(got[i].flipX, want.flipX);
            EXPECT_EQ(got[i].flipY, want.flipY);
        }
    }
}

// A small screen: a big panel button under two overlapping tiles.
class TapTarget : public ::testing::Test {
protected:
    TapTarget() {
        panel = &addButton(root, "panel", {0, 0, 0}, 400, 400);
        board = &root.addChild("board");
        left = &addButton(*board, "left", {-30, 0, 0}, 100, 100);
        right = &addButton(*board, "right", {30, 0, 0}, 100, 100);
    }
    static Node& addButton(Node& parent, const std::string& name, Vec3 pos, float w, float h) {
        Node& n = parent.addChild(name);
        n.position = pos;
        n.button = Button{};
        n.button->width = w;
        n.button->height = h;
        return n;
    }
    std::string hit(float x, float y) {
        Node* n = findTapTarget(root, x, y);
        return n ? n->name() : "";
    }
    Node root{"root"};
    Node *panel, *board, *left, *right;
};

TEST_F(TapTarget, TopmostDrawnButtonWins) {
    EXPECT_EQ(hit(0, 0), "right");     // both tiles; the later one is on top
    EXPECT_EQ(hit(-70, 0), "left");
    EXPECT_EQ(hit(80, 50), "right");   // on the edge counts
    EXPECT_EQ(hit(150, 150), "panel");
    EXPECT_EQ(hit(300, 0), "");

    right->button->hitBox = false;     // taps pass through to what is below
    EXPECT_EQ(hit(0, 0), "left");
    board->setShown(false);            // a hidden parent hides its buttons
    EXPECT_EQ(hit(0, 0), "panel");
}

TEST_F(TapTarget, HitBoxFollowsWorldScaleAndIgnoresRotation) {
    board->scale = {2, 2, 1};
    // right sits at (60, 0) and reaches 100 to each side now.
    EXPECT_EQ(hit(159, 0), "right");
    EXPECT_EQ(hit(161, 0), "panel");
    board->scale = {1, 1, 1};
    right->rotation = 45;  // a turned square would miss (79, 49)
    EXPECT_EQ(hit(79, 49), "right");
}

TEST(DrawMath, SvgSizeComesFromTheRootElement) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<SvgSize> expected;
    };
    const std::vector<Case> cases = {
        {"plain", R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80" viewBox="-60 -40 120 80"/>)",
         SvgSize{120, 80}},
        {"px and single quotes", "<svg width='64px' height = '32.5px'></svg>", SvgSize{64, 32.5f}},
        {"prolog, comment and stroke-width first",
         "<?xml version=\"1.0\"?>\n<!-- a <svgish> note -->\n<svg\n stroke-width=\"3\" width=\"10\"\theight=\"20\">",
         SvgSize{10, 20}},
        {"no size: the viewBox's", R"(<svg viewBox="-50,-25,100,50">)", SvgSize{100, 50}},
        {"percent is not a size", R"(<svg width="100%" height="100%" viewBox="0 0 30 40">)", SvgSize{30, 40}},
        {"size on a child only", R"(<svg><rect width="5" height="5"/></svg>)", std::nullopt},
        {"not an svg", "<html width=\"5\" height=\"5\">", std::nullopt},
        {"zero width", R"(<svg width="0" height="5">)", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseSvgSize(c.text), c.expected);
    }
}

// The rasteriser keeps proportions, so a picture drawn stretched unevenly
// (the intro's pool: a square squashed to 240x72) must be resampled to its
// drawn size rather than baked as the smaller square.
TEST(DrawMath, BakePlanStretchesOnlyUnevenScales) {
    struct Case {
        SvgSize svg;
        int width, height;
        bool stretch;
        int rasterWidth, rasterHeight;
    };
    const std::vector<Case> cases = {
        {{300, 300}, 240, 72, true, 240, 240},    // squashed flat
        {{300, 300}, 72, 240, true, 240, 240},    // squashed thin
        {{300, 300}, 72, 72, false, 72, 72},      // even
        {{100, 116}, 87, 101, false, 87, 101},    // even, a pixel of rounding
        {{720, 1280}, 720, 1280, false, 720, 1280},
        {{200, 100}, 50, 100, true, 200, 100},    // wide art drawn tall
    };
    for (const Case& c : cases) {
        const BakePlan plan = planBake(c.svg, c.width, c.height);
        EXPECT_EQ(plan.stretch, c.stretch) << c.width << "x" << c.height;
        EXPECT_EQ(plan.rasterWidth, c.rasterWidth) << c.width << "x" << c.height;
        EXPECT_EQ(plan.rasterHeight, c.rasterHeight) << c.width << "x" << c.height;
        // What is drawn is the asked size either way: straight from an even
        // raster, or resampled.
        if (!plan.stretch) {
            const SvgSize got = rasterisedSize(c.svg, plan.rasterWidth, plan.rasterHeight);
            EXPECT_LE(std::fabs(got.width - static_cast<float>(c.width)), 1.0f);
            EXPECT_LE(std::fabs(got.height - static_cast<float>(c.height)), 1.0f);
        }
    }
}

// The size a picture under a scale tween is made at: where the tweens
// leave the node and its parents, whatever the curve passes through on the
// way (a pop-in overshoots) and wherever it stands now.
TEST(DrawMath, RestingTweenedScaleIsWhereTheTweensEnd) {
    struct Case {
        const char* name;
        bool tweened;
        Vec3 from, to;
        Vec3 parentScale;
        float expected;
    };
    const Case cases[] = {
        {"no tween: nothing to make ahead", false, {}, {}, {1, 1, 1}, 0},
        {"a pop-in from nothing", true, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, 1},
        {"under a parent scaled twice", true, {0, 0, 0}, {1, 1, 1}, {2, 2, 1}, 2},
        {"uneven: the longer axis", true, {1, 1, 1}, {0.5f, 1.5f, 1}, {1, 1, 1}, 1.5f},
        {"mirrored parent counts by size", true, {0, 0, 0}, {1, 1, 1}, {-2, 2, 1}, 2},
    };
    for (const Case& c : cases) {
        Node parent;
        parent.scale = c.parentScale;
        Node& child = parent.addChild("child");
        child.scale = c.from;
        if (c.tweened) {
            Tween t;
            t.property = Tween::Property::Scale;
            t.from = c.from;
            t.to = c.to;
            t.duration = 0.3f;
            // Overshoots past the end before settling there.
            t.curve = Curve{{{0, 0, 0, 1}, {0.7f, 1.2f, 1, 1}, {1, 1, 1, 0}}};
            child.tweens.push_back(t);
        }
        EXPECT_NEAR(restingTweenedScale(child), c.expected, kEps) << c.name;
    }
}
