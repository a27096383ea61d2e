#include "screens/IntroScene.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "platform/App.h"
#include "screens/IntroControl.h"
#include "screens/UIScaleAnimation.h"

namespace tw {

namespace {

namespace art {
constexpr std::string_view kBackground = "bg-menu";     // the dry valley
constexpr std::string_view kCover = "bg-section-1";     // the level select's own backdrop slides in
constexpr std::string_view kCharacter = "character";
constexpr std::string_view kTextFrame = "text-frame";
}  // namespace art

constexpr std::array<std::string_view, 21> kSprites = {
    art::kBackground, art::kCover, art::kCharacter, art::kTextFrame,
    "khoi1", "khoi2", "khoi3", "khoito1", "khoito2",
    "effect1", "effect2", "effect3", "effect4",
    "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8",
};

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
constexpr float kHeight = 1280;
constexpr Vec3 kTextFramePos{0, 360, 0};
// The old spring sits at the head of the backdrop's stream, at the foot of
// the tree, so the water it gives reads as running down from the tree.
constexpr Vec3 kSpringPos{100, -128, 0};
constexpr Vec3 kPoolScale{0.8f, 0.24f, 1};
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

// The closing transition: a full-screen cover that drops in from above
// whenever it is shown, and hands over once it has landed.
class SceneCover : public Component {
public:
    static constexpr float kDropSeconds = 0.6f;
    std::function<void()> onCovered;

    void onEnable() override {
        Node& n = node();
        n.tweens.push_back(moveTween(Vec3{0, kHeight, 0}, Vec3{}, kDropSeconds, easeInOut()));
        n.tweens.back().onEnd = onCovered;
    }
};

}  // namespace

std::span<const std::string_view> introSceneSprites() { return kSprites; }

void registerIntroScene(App& app) { app.scenes().registerScene("IntroScene", buildIntroScene); }

void buildIntroScene(Scene& scene) {
    Node& root = scene.root();
    IntroControl& intro = root.addComponent<IntroControl>();

    Node& background = root.addChild("background");
    background.texture = Texture{std::string(art::kBackground), {}};

    intro.khoito = &addSprite(root, "khoito", "khoito1", {170, 120, 0});
    intro.khoinho = &addSprite(root, "khoinho", "khoi1", {-210, 40, 0});

    // The spring's water: frames n1 to n8 run once the burst has woken it.
    intro.water = &addSprite(root, "water", "n1", kSpringPos);
    intro.water->scale = kPoolScale;
    // The spring is dry until the water frames run.
    intro.water->setShown(false);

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
