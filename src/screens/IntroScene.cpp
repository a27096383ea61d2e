#include "screens/IntroScene.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/App.h"
#include "platform/Numbers.h"
#include "screens/IntroControl.h"
#include "ui/UIScaleAnimation.h"

namespace tw {

namespace {

namespace art {
constexpr std::string_view kBackground = "bg-intro";    // the valley, dried up, with its empty riverbed
constexpr std::string_view kCover = "bg-section-1";     // the level select's own backdrop slides in
constexpr std::string_view kCharacter = "character";
constexpr std::string_view kTextFrame = "text-frame";
constexpr std::string_view kTreeBare = "tree-bare";
constexpr std::string_view kTreeGreen = "tree-green";
constexpr std::string_view kSpringRim = "spring-rim";
constexpr std::string_view kSprout = "sprout-fresh";
constexpr std::string_view kSkip = "button-skip";
}  // namespace art


// The story, one page per entry; the last one is shown after the walk-in.
// Lines are broken by hand: the frame is 600 wide and labels wrap only at
// line breaks.
constexpr std::array<const char*, 4> kPages = {
    "Once, Tarnwell was green\nand full of birdsong.\nThen the springs fell silent\nand the land dried up.",
    "The old tree in the valley\nlost its leaves. But deep\nbelow, the water was\nstill waiting.",
    "One small water keeper\npacked a bag and set off\nto bring the water home.",
    "There is the old spring!\nLet's wake it up, so the\ntree can grow again.",
};

// The logical screen: 720 x 1280, origin at the centre, y up.
constexpr float kWidth = 720, kHeight = 1280;
constexpr Vec3 kTextFramePos{0, 360, 0};
// The top right corner, clear of the text frame.
constexpr Vec3 kSkipPos{255, 590, 0};
// The old spring sits at the head of the backdrop's dry riverbed, at the
// foot of the tree, so the water it gives reads as running down from it.
constexpr Vec3 kSpringPos{100, -128, 0};
// The water frames are squares; squashed to this they sit just inside the
// spring's stone rim, which is drawn over them and hides their corners.
constexpr Vec3 kPoolScale{0.6f, 0.2f, 1};
constexpr Vec3 kTreePos{-30, 140, 0};
// The riverbed fills in four pieces, from the spring down; each piece is
// placed where the backdrop's riverbed runs and comes in at the water
// frame given beside it, so the water reads as flowing down the valley.
struct StreamPiece {
    std::string_view sprite;
    Vec3 at;
    int fromFrame;
};
constexpr std::array<StreamPiece, 4> kStream = {{
    {"stream-1", {110.5f, -203.9f, 0}, 1},
    {"stream-2", {56.2f, -314.6f, 0}, 3},
    {"stream-3", {-22.4f, -423.6f, 0}, 5},
    {"stream-4", {-29.7f, -590.6f, 0}, 7},
}};
// The water's last frame: the tree is in leaf again.
constexpr int kLastWaterFrame = 8;
// Fresh sprouts on the banks, where the water has come back.
constexpr std::array<Vec3, 4> kSprouts = {{{-150, -140, 0}, {230, -230, 0}, {-190, -470, 0}, {150, -500, 0}}};
// The smoke drifts as dust over the dry land.
constexpr Color kDustTint{1.0f, 0.9f, 0.76f, 0.9f};
// The burst rings the spring, drawn smaller than its art so it stays
// around the spring and the character.
constexpr float kEffectRadius = 170;
constexpr float kEffectScale = 0.6f;

// The character: waits just outside the left edge, walks in, goes to the
// spring by the tree, then rises with the water's magic.
constexpr Vec3 kOffStage{-460, -330, 0};
constexpr Vec3 kWalkedIn{-180, -330, 0};
constexpr Vec3 kAtSpring{-110, -200, 0};
constexpr Vec3 kFloating{-40, 40, 0};

// Slow in, slow out: a Hermite segment with flat ends.
Curve easeInOut() { return Curve{{{0, 0, 0, 0}, {1, 1, 0, 0}}}; }

Tween moveTween(Vec3 from, Vec3 to, float duration, Curve curve) {
    Tween t;
    t.property = Tween::Property::Position;
    t.from = from;
    t.to = to;
    t.duration = duration;
    t.curve = std::move(curve);
    return t;
}

Node& addSprite(Node& parent, const std::string& name, std::string_view sprite, Vec3 at) {
    Node& n = parent.addChild(name);
    n.position = at;
    n.sprite = Sprite{std::string(sprite), {}};
    return n;
}

// Follows the water frames the controller steps through (its sprite "n1"
// to "n8") and brings the rest of the valley back with them: the riverbed
// fills piece by piece and, at the last frame, the tree is in leaf again.
// Reading the frame from the sprite keeps the story's timing in one place.
class ValleyWakes : public Component {
public:
    std::vector<std::pair<Node*, int>> stream;  // a piece and the frame it comes in at
    Node* treeBare = nullptr;
    std::vector<Node*> green;                   // shown at the last frame

    void update(float /*dt*/) override {
        const Node& water = node();
        if (!water.sprite || water.sprite->name.size() < 2 || water.sprite->name[0] != 'n') return;
        const auto frame = parseInt32(std::string_view(water.sprite->name).substr(1));
        if (!frame) return;
        for (auto& [piece, from] : stream)
            if (*frame >= from && !piece->isShown()) piece->setShown(true);
        if (*frame >= kLastWaterFrame && treeBare && treeBare->isShown()) {
            treeBare->setShown(false);
            for (Node* n : green) n->setShown(true);
        }
    }
};

// A small grow as something appears, so the change catches the eye.
class PopIn : public Component {
public:
    float from = 0.85f;
    float seconds = 0.5f;

    void onEnable() override {
        Node& n = node();
        if (scene().app().reducedMotion()) return;
        const Vec3 to = n.scale;
        Tween t;
        t.property = Tween::Property::Scale;
        t.from = Vec3{to.x * from, to.y * from, to.z};
        t.to = to;
        t.duration = seconds;
        t.curve = easeInOut();
        n.scale = t.from;
        n.tweens.push_back(std::move(t));
    }
};

// The closing transition: a full-screen cover that drops in from above
// whenever it is shown, and hands over once it has landed.
class SceneCover : public Component {
public:
    static constexpr float kDropSeconds = 0.6f;
    std::function<void()> onCovered;

    void onEnable() override {
        Node& n = node();
        // With less motion a cut to the cover instead of its drop.
        n.tweens.push_back(
            moveTween(Vec3{0, kHeight, 0}, Vec3{}, scene().app().reducedMotion() ? 0 : kDropSeconds, easeInOut()));
        n.tweens.back().onEnd = onCovered;
    }
};

}  // namespace


void registerIntroScene(App& app) { app.scenes().registerScene("IntroScene", buildIntroScene); }

void buildIntroScene(Scene& scene) {
    Node& root = scene.root();
    IntroControl& intro = root.addComponent<IntroControl>();

    Node& background = root.addChild("background");
    background.texture = Texture{std::string(art::kBackground), {}};

    intro.khoito = &addSprite(root, "khoito", "khoito1", {170, 120, 0});
    intro.khoito->sprite->tint = kDustTint;
    intro.khoinho = &addSprite(root, "khoinho", "khoi1", {-210, 40, 0});
    intro.khoinho->sprite->tint = kDustTint;

    // The old tree stands in front of the dust, bare until the water is back.
    Node& treeBare = addSprite(root, "treeBare", art::kTreeBare, kTreePos);
    Node& treeGreen = addSprite(root, "treeGreen", art::kTreeGreen, kTreePos);
    treeGreen.setShown(false);
    treeGreen.addComponent<PopIn>();

    // The riverbed's water, under the spring's rim; hidden until it flows.
    Node& stream = root.addChild("stream");
    std::vector<std::pair<Node*, int>> pieces;
    for (const StreamPiece& p : kStream) {
        Node& piece = addSprite(stream, std::string(p.sprite), p.sprite, p.at);
        piece.setShown(false);
        pieces.emplace_back(&piece, p.fromFrame);
    }

    // The spring's water: frames n1 to n8 run once the burst has woken it.
    intro.water = &addSprite(root, "water", "n1", kSpringPos);
    intro.water->scale = kPoolScale;
    // The spring is dry until the water frames run.
    intro.water->setShown(false);
    addSprite(root, "springRim", art::kSpringRim, kSpringPos);

    std::vector<Node*> green{&treeGreen};
    for (std::size_t i = 0; i < kSprouts.size(); ++i) {
        Node& sprout = addSprite(root, "sprout" + std::to_string(i), art::kSprout, kSprouts[i]);
        sprout.setShown(false);
        sprout.addComponent<PopIn>().from = 0.3f;
        green.push_back(&sprout);
    }
    ValleyWakes& wakes = intro.water->addComponent<ValleyWakes>();
    wakes.stream = std::move(pieces);
    wakes.treeBare = &treeBare;
    wakes.green = std::move(green);

    // The burst: eight frames in a ring around the spring, the four
    // pictures used twice.
    Node& hieuung = root.addChild("hieuung");
    hieuung.position = kSpringPos;
    hieuung.scale = {kEffectScale, kEffectScale, 1};
    intro.hieuung = &hieuung;
    for (int k = 0; k < 8; ++k) {
        const float angle = static_cast<float>(k) * 0.785398163f;  // 45 degrees apart
        Node& frame = addSprite(hieuung, "effect" + std::to_string(k), "effect" + std::to_string(k % 4 + 1),
                                {kEffectRadius * std::cos(angle), kEffectRadius * std::sin(angle), 0});
        frame.setShown(false);
        intro.hieuungArray.push_back(&frame);
    }

    intro.nhanvat = &addSprite(root, "nhanvat", art::kCharacter, kOffStage);
    intro.nhanvatTweens[0] = moveTween(kOffStage, kWalkedIn, 2.5f, Curve::linear());
    intro.nhanvatTweens[1] = moveTween(kWalkedIn, kAtSpring, 2.0f, Curve::linear());
    intro.nhanvatTweens[2] = moveTween(kAtSpring, kFloating, 2.0f, easeInOut());
    // The story runs by itself: each move's end starts what follows it.
    intro.nhanvatTweens[0].onEnd = [&intro] { intro.showLastText(); };
    intro.nhanvatTweens[1].onEnd = [&intro] { intro.FloatNhanVat(); };

    Node& otext = addSprite(root, "otext", art::kTextFrame, kTextFramePos);
    intro.otext = &otext.addComponent<UIScaleAnimation>();
    for (std::size_t i = 0; i < kPages.size(); ++i) {
        Node& page = otext.addChild("page" + std::to_string(i));
        page.label = Label{kPages[i], 34};
        page.setShown(i == 0);
        intro.textArray.push_back(&page);
    }

    // A tap anywhere counts towards a skip; the skip button in the corner,
    // above it, skips at once.
    Node& anywhere = root.addChild("anywhere");
    anywhere.button = Button{};
    anywhere.button->onClick = [&intro] { intro.tapAnywhere(); };
    anywhere.button->width = kWidth;
    anywhere.button->height = kHeight;
    Node& skip = root.addChild("skip");
    skip.position = kSkipPos;
    skip.sprite = Sprite{std::string(art::kSkip), {}};
    skip.button = Button{};
    skip.button->onClick = [&intro] { intro.skip(); };
    skip.button->normalSprite = skip.sprite->name;
    // The pill is 76 high; the hit box reaches past it to a thumb's size.
    skip.button->width = 170;
    skip.button->height = 96;
    Node& caption = skip.addChild("caption");
    caption.position = {-14, 0, 0};
    caption.label = Label{"Skip", 32, Color{1, 1, 1, 1}};

    // Last, so that it covers everything.
    Node& cover = root.addChild("changeScene");
    cover.texture = Texture{std::string(art::kCover), {}};
    cover.position = Vec3{0, kHeight, 0};
    cover.setShown(false);
    SceneCover& drop = cover.addComponent<SceneCover>();
    drop.onCovered = [&intro] { intro.toLevelScene(); };
    intro.changeScene = &cover;
}

}  // namespace tw
