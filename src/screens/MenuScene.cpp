#include "screens/MenuScene.h"

#include <functional>

#include "platform/App.h"
#include "screens/MenuScript.h"
#include "ui/Widgets.h"
#include "screens/TermsController.h"
#include "screens/TextComponents.h"
#include "ui/ToastMessage.h"

namespace tw {

namespace {

constexpr const char* kTermsText =
    "Welcome to Tarnwell!\n"
    "The game keeps your progress and settings on this device only. It asks our level service for new "
    "versions of levels and sends nothing about you. By playing you agree to the terms of use.";

// A button that clicks before it acts.
std::function<void()> clicked(MenuScript& menu, void (MenuScript::*op)()) {
    return [&menu, op] {
        menu.playClickSound();
        (menu.*op)();
    };
}

// The button's art is drawn at `look` times its size; the hit box (w x h)
// and the caption keep their size on screen.
Node& addCaptioned(Node& parent, const std::string& name, std::string_view sprite, Vec3 at,
                   std::function<void()> onClick, float w, float h, const std::string& caption, float look = 1,
                   float captionSize = 40) {
    Node& b = addButton(parent, name, sprite, at, std::move(onClick), w / look, h / look);
    b.scale = {look, look, 1};
    addLabel(b, "caption", caption, {0, (-h / 2 - 30) / look, 0}, captionSize / look);
    return b;
}

// The terms panel hangs below the game's title so both stay readable; its
// contents are placed from the panel's centre.
constexpr float kPanelY = -110;
constexpr float kPanelTextWidth = 500;

void buildTermsPanel(Node& root, Node& controlNode) {
    Node& terms = root.addChild("terms");
    // The shade takes every tap meant for the menu below until accepted.
    addShade(terms);
    addSprite(terms, "panel", "panel-tall", {0, kPanelY, 0});
    addLabel(terms, "title", "Before you play", {0, kPanelY + 330, 0}, 52, kPanelTitle);
    addSprite(terms, "rule", "divider", {0, kPanelY + 285, 0});

    Node& scroll = terms.addChild("scroll");
    scroll.position = {0, kPanelY + 60, 0};
    Node& content = scroll.addChild("content");
    LayoutRect& contentRect = content.addComponent<LayoutRect>(kPanelTextWidth, 500.0f);
    Node& text = addLabel(content, "text", kTermsText, {0, 50, 0}, 31, kPanelText);
    text.label->wrapWidth = kPanelTextWidth;
    text.addComponent<LayoutRect>(kPanelTextWidth, 400.0f);
    Node& link = addLabel(text, "link", "Read the full terms of use", {0, -210, 0}, 32, Color{0.1f, 0.35f, 0.8f, 1});
    // Taller than the line, so a thumb finds it on a phone.
    link.link = Link{TermsController::termsPage, 440, 92};
    addSprite(link, "underline", "link-underline", {0, -24, 0}).sprite->tint = Color{0.1f, 0.35f, 0.8f, 1};
    TestOpenLink& opener = text.addComponent<TestOpenLink>();
    opener.text = &text;
    TestScroll& sizer = content.addComponent<TestScroll>();
    sizer.txtRTObject = &text;
    sizer.contentRT = &contentRect;

    Node& accept = addButton(terms, "accept", "button-accept", {0, kPanelY - 240, 0}, {}, 240, 150);
    accept.scale = {1.1f, 1.1f, 1};
    addLabel(accept, "caption", "Accept", {0, -78, 0}, 38, kPanelTitle);

    TermsController& controller = controlNode.addComponent<TermsController>();
    controller._terms = &terms;
    controller._btn = &accept;
}

}  // namespace

void registerMenuScene(App& app) { app.scenes().registerScene("MenuScene", buildMenuScene); }

void buildMenuScene(Scene& scene) {
    Node& root = scene.root();
    addBackground(root, "background", "bg-menu");

    Node& menuNode = root.addChild("menu");
    MenuScript& menu = menuNode.addComponent<MenuScript>();

    // The title hangs from the top edge; TextScaler sizes it to the screen.
    Node& header = menuNode.addChild("header");
    header.position = {0, kScreenHeight / 2, 0};
    Node& title = addLabel(header, "title", "Tarnwell", {0, -256, 0}, 110, Color{0.1f, 0.3f, 0.55f, 1});
    title.addComponent<LayoutRect>(620.0f, 128.0f);
    title.addComponent<TextScaler>().txtGo = &title;

    addCaptioned(menuNode, "play", "button-play", {0, 60, 0}, clicked(menu, &MenuScript::playLastLevel), 260, 260,
                 "Play", 1.9f);
    // Two rows under Play: the ways into puzzles, then the puzzles made on
    // the spot, the level editor and the player's figures. Spaced, and captioned a little
    // smaller than Play, so the widest captions ("Quick play", "More
    // puzzles", "Make a level") keep clear of each other and of the
    // screen's edges.
    struct Way {
        const char* name;
        const char* sprite;
        Vec3 at;
        void (MenuScript::*op)();
        const char* caption;
    };
    const Way ways[] = {
        {"sections", "button-next", {-220, -235, 0}, &MenuScript::openSectionScene, "Sections"},
        {"daily", "button-daily", {0, -235, 0}, &MenuScript::openDaily, "Daily"},
        {"demo", "button-play", {220, -235, 0}, &MenuScript::playDemo, "Quick play"},
        {"more", "button-more", {-232, -450, 0}, &MenuScript::openMore, "More puzzles"},
        {"make", "button-make", {0, -450, 0}, &MenuScript::openEditor, "Make a level"},
        {"stats", "button-stats", {232, -450, 0}, &MenuScript::openStats, "Statistics"},
    };
    for (const Way& w : ways)
        addCaptioned(menuNode, w.name, w.sprite, w.at, clicked(menu, w.op), 130, 130, w.caption, 1.15f, 30);

    // Only where the game can end itself: a web page cannot close.
    if (scene.app().canQuit()) {
        // Drawn small, as it is rarely wanted, with a hit box a thumb wide.
        Node& quit = addButton(menuNode, "quit", "button-quit", {-290, 570, 0}, clicked(menu, &MenuScript::quitGame), 120,
                               120);
        quit.scale = {0.8f, 0.8f, 1};
    }

    // In the other top corner, as small.
    Node& settings = addButton(menuNode, "settings", "button-settings", {290, 570, 0},
                               clicked(menu, &MenuScript::openSettings), 120, 120);
    settings.scale = {0.8f, 0.8f, 1};

    Node& termsControl = root.addChild("termsControl");
    buildTermsPanel(root, termsControl);
    // Below the terms panel, which a fresh install shows, and high enough
    // that a message of three lines (the toast grows about its middle)
    // stays on the screen.
    menu.toast = &addToast(root, {0, -555, 0});
}

}  // namespace tw
