/*
 * Lays out the endless screen: a title row, a button per difficulty with its tallies, and a toast.
 * The controller component is added first, because the back button, the click handlers and the
 * label pointers all bind to it. The tallies stay blank until its start() fills them in.
 */
#include "screens/MoreScene.h"

#include "design/Endless.h"
#include "platform/App.h"
#include "screens/MenuLooks.h"
#include "screens/MoreScript.h"
#include "ui/ToastMessage.h"
#include "ui/Widgets.h"

namespace tw {

namespace {

// The difficulties' buttons, drawn larger than their art, one under the
// other about the screen's middle.
constexpr float kButtonScale = 1.1f, kFirstY = 270, kStep = 180;

}  // namespace

void registerMoreScene(App& app) { app.scenes().registerScene("MoreScene", buildMoreScene); }

void buildMoreScene(Scene& scene) {
    Node& root = scene.root();
    addBackground(root, "background", "bg-menu");

    Node& controller = root.addChild("more");
    MoreScript& script = controller.addComponent<MoreScript>();

    addTitleRow(root, "More puzzles", script, &MoreScript::goToHome);
    addLabel(root, "subtitle", "A new puzzle every time", {0, 445, 0}, 32, kScreenTitle);

    for (int d = 0; d < MoreScript::kDifficulties; ++d) {
        // Rows run from y = 270 for d = 0 down to 270 - 3 * 180 = -270 for d = 3.
        const float y = kFirstY - kStep * static_cast<float>(d);
        // The handler copies d, since it runs after the loop variable is gone.
        Node& b = addButton(
            root, design::difficultyName(d), "button-wide", {0, y, 0},
            [&script, d] {
                script.playClickSound();
                script.playDifficulty(d);
            },
            520, 120);
        // The scale enlarges the hit box too: 520 x 120 becomes 572 x 132, leaving 48 between
        // rows.
        b.scale = {kButtonScale, kButtonScale, 1};
        addOnGreen(b, "caption", design::difficultyTitle(d), {-125, 2, 0}, 44);
        // The wins and the stars won here, with the level select's badges.
        addSprite(b, "leaf", "level-won", {28, 2, 0});
        script.wins[d] = &addOnGreen(b, "wins", "", {92, 2, 0}, 34);
        addSprite(b, "star", "star-badge", {162, 2, 0});
        script.stars[d] = &addOnGreen(b, "stars", "", {222, 2, 0}, 34);
    }

    script.toast = &addToast(root, {0, -555, 0});
}

}  // namespace tw
