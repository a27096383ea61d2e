#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "app/Scenes.h"
#include "board/Hex.h"
#include "board/PlayState.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Store.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/DrawMath.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"
#include "platform/Transform.h"
#include "play/GameScript.h"
#include "screens/DailyScript.h"
#include "screens/MenuScene.h"
#include "ui/UIScaleAnimation.h"
#include "ui/Widgets.h"
#include "support/TempDir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

TEST(DesktopShare, PicturesFolderFallsBackInOrder) {
    const testing_support::TempDir temp("share-home");
    const fs::path& home = temp.path();
    const std::string h = home.string();
    EXPECT_EQ(picturesFolder("/xdg/pics", h.c_str(), "/data"), "/xdg/pics");
    EXPECT_EQ(picturesFolder("", h.c_str(), "/data"), "/data");  // no ~/Pictures yet
    EXPECT_EQ(picturesFolder(nullptr, nullptr, "/data"), "/data");
    fs::create_directories(home / "Pictures");
    EXPECT_EQ(picturesFolder(nullptr, h.c_str(), "/data"), (home / "Pictures").string());

    EXPECT_EQ(homeRelative(h + "/Pictures", h.c_str()), "~/Pictures");
    EXPECT_EQ(homeRelative(h + "x/Pictures", h.c_str()), h + "x/Pictures");
    EXPECT_EQ(homeRelative("/data", nullptr), "/data");
}

TEST(DesktopShare, PictureNamesNeverClobber) {
    const testing_support::TempDir temp("share-names");
    const fs::path& dir = temp.path();
    const std::time_t when = 1700000000;
    const std::string first = freshPictureName(dir.string(), when);
    ASSERT_EQ(first.size(), std::string("tarnwell-YYYYMMDD-HHMMSS.png").size()) << first;
    EXPECT_EQ(first.rfind("tarnwell-", 0), 0u);
    std::ofstream(dir / first) << "x";
    const std::string second = freshPictureName(dir.string(), when);
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + "-2.png");
    std::ofstream(dir / second) << "x";
    EXPECT_EQ(freshPictureName(dir.string(), when), first.substr(0, first.size() - 4) + "-3.png");
}

// Exports go to the documents folder, each under a name of its own; the
// Import button takes the newest of them, and says so when there is none.
TEST(DesktopLevelFiles, ExportsNeverClobberAndImportTakesTheNewest) {
    const testing_support::TempDir temp("level-files");
    const std::string h = temp.path().string();
    EXPECT_EQ(documentsFolder("/xdg/docs", h.c_str(), "/data"), "/xdg/docs");
    EXPECT_EQ(documentsFolder(nullptr, h.c_str(), "/data"), "/data");  // no ~/Documents yet
    SdlLevelFiles files("/data");
    files.documentsDir = h + "/Documents";
    const std::optional<HandedFile> none = files.pick();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->error.rfind("no level file in ", 0), 0u) << none->error;

    EXPECT_EQ(files.save("tarnwell-level-3", "first"), "Saved to " + files.documentsDir + "\ntarnwell-level-3.json");
    EXPECT_EQ(documentsFolder(nullptr, h.c_str(), "/data"), files.documentsDir);
    fs::last_write_time(files.documentsDir + "/tarnwell-level-3.json", fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(files.save("tarnwell-level-3", "second"), "Saved to " + files.documentsDir + "\ntarnwell-level-3-2.json");
    std::ofstream(files.documentsDir + "/notes.json") << "not a level export";
    const std::optional<HandedFile> newest = files.pick();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->name, "tarnwell-level-3-2.json");
    EXPECT_EQ(newest->text, "second");
    EXPECT_EQ(newest->error, "");
}

// A toast about the last share covers the screen here; a picture taken
// while it shows leaves it out, while the screen itself still shows it.
TEST(DesktopShare, CaptureLeavesToastsOut) {
    FrontendOptions fo;
    fo.headless = true;
    fo.width = 72;
    fo.height = 128;
    fo.artDir = std::string(TARNWELL_SOURCE_ASSETS) + "/art";
    SdlFrontend frontend(fo);
    ASSERT_NE(frontend.sdlRenderer(), nullptr);
    Services services;
    services.share = frontend.makeShare();
    App app(std::move(services));
    app.scenes().registerScene("Toast", [](Scene& scene) {
        Node& toast = scene.root().addChild("toast");
        toast.texture = Texture{"shade", Color{1, 1, 1, 1}};  // black, all over
        toast.inCaptures = false;
    });
    app.openScene("Toast");

    const testing_support::TempDir temp("capture-toast");
    const fs::path path = temp.path() / "capture.png";
    bool written = false;
    app.share().capture(path.string(), [&](bool ok) { written = ok; });
    frontend.step(app, 1.0f / 60.0f);
    ASSERT_TRUE(written);

    auto centre = [](SDL_Surface* s) {
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        const auto* p = static_cast<const Uint8*>(rgb->pixels) + (rgb->h / 2) * rgb->pitch + (rgb->w / 2) * 4;
        const int sum = p[0] + p[1] + p[2];
        SDL_FreeSurface(rgb);
        return sum;
    };
    SDL_Surface* picture = IMG_Load(path.string().c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_GT(centre(picture), 30);  // the empty play area, not the toast's black
    SDL_FreeSurface(picture);

    int w = 0, h = 0;
    SDL_GetRendererOutputSize(frontend.sdlRenderer(), &w, &h);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_EQ(SDL_RenderReadPixels(frontend.sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, screen->pixels, screen->pitch), 0);
    EXPECT_EQ(centre(screen), 0);  // the player sees the toast
    SDL_FreeSurface(screen);
    fs::remove(path);
}

// A machine without a sound device: the game says so once, in its own
// words, however often it is asked to open, and the audio libraries' own
// complaints stay off the terminal.
TEST(DesktopSound, NoDeviceIsOneLine) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    MemoryLog log;
    testing::internal::CaptureStderr();
    {
        SdlAudio audio(std::string(TARNWELL_SOURCE_ASSETS) + "/sound", log);
        audio.play("click");  // not open yet: silent, and nothing said
        audio.open();
        audio.open();         // the device is looked for once
        audio.play("click");  // stays silent, says nothing more
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(log.lines, std::vector<std::string>{SdlAudio::kNoSound});
    EXPECT_EQ(err, "");
}

// A device left quiet is closed, so a still screen costs no mixing thread,
// and the next clip opens it again and plays; one still playing keeps it.
TEST(DesktopSound, RestsWhenQuietAndWakesForTheNextClip) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MemoryLog log;
    {
        SdlAudio audio(std::string(TARNWELL_SOURCE_ASSETS) + "/sound", log);
        audio.setQuietTime(0);
        audio.open();
        if (log.lines.empty()) {
            audio.play("click");
            audio.rest();
            EXPECT_FALSE(audio.resting()) << "closed while a clip played";
            Mix_HaltChannel(-1);
            audio.rest();
            EXPECT_TRUE(audio.resting());
            EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the device is still open";
            audio.play("click");
            EXPECT_FALSE(audio.resting());
            EXPECT_EQ(Mix_Playing(-1), 1) << "the clip after a rest is not heard";
        }
    }
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    if (log.lines == std::vector<std::string>{SdlAudio::kNoSound}) GTEST_SKIP() << "no dummy sound driver here";
    EXPECT_TRUE(log.lines.empty());
}

// The layout is 720 x 1280 units letterboxed into whatever window there
// is, so what it measures its text by is that screen, not the window: at
// every shape the menu's title hangs above the Play button and the tree
// behind it, inside the screen.
TEST(DesktopLayout, TheMenuTitleKeepsItsPlaceAtEveryWindowShape) {
    const std::string assets = TARNWELL_SOURCE_ASSETS;
    testing_support::TempDir data("layout");
    for (auto [w, h] : std::vector<std::pair<int, int>>{{360, 640}, {390, 844}, {720, 1280}, {1920, 1080}, {1440, 2560}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        FrontendOptions fo;
        fo.headless = true;
        fo.width = w;
        fo.height = h;
        fo.artDir = assets + "/art";
        SdlFrontend frontend(fo);
        ServiceOptions so;
        so.assets = assets;
        so.dataDir = data.path().string();
        so.quietLog = true;
        App app(assembleServices(frontend, so).services);
        EXPECT_EQ(app.screen().width(), 720);
        EXPECT_EQ(app.screen().height(), 1280);
        app.store().setInt("terms_accepted", 1);
        registerMenuScene(app);
        app.openScene("MenuScene");
        for (int i = 0; i < 3; ++i) app.frame(1.0f / 60.0f);

        Node* title = app.scene()->root().findPath("menu/header/title");
        Node* play = app.scene()->root().findPath("menu/play");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(play, nullptr);
        const float titleH = title->getComponent<LayoutRect>()->height;
        const float titleBottom = worldPosition(*title).y - titleH / 2;
        const float playTop = worldPosition(*play).y + 260.0f / 2;
        EXPECT_LE(worldPosition(*title).y + titleH / 2, 640.0f);
        // The tree's crown reaches some 130 units above the Play button.
        EXPECT_GT(titleBottom, playTop + 120);
    }
}

// The outline is the font's own rim around the letters: dark pixels ring
// a white number that has one, and none appear without it.
TEST(LabelOutline, RingsTheLettersWithTheFontsRim) {
    FrontendOptions fo;
    fo.headless = true;
    fo.width = 180;
    fo.height = 320;
    fo.artDir = std::string(TARNWELL_SOURCE_ASSETS) + "/art";
    fo.fontPath = SdlRenderer::findFont(TARNWELL_SOURCE_ASSETS);
    if (fo.fontPath.empty()) GTEST_SKIP() << "no font on this machine";
    SdlFrontend frontend(fo);
    ASSERT_NE(frontend.sdlRenderer(), nullptr);
    App app{Services{}};
    Node* number = nullptr;
    app.scenes().registerScene("Number", [&number](Scene& scene) {
        number = &scene.root().addChild("number");
        number->label = Label{"8", 400, Color{1, 1, 1, 1}};
    });
    app.openScene("Number");
    ASSERT_NE(number, nullptr);

    auto darkPixels = [&] {
        frontend.step(app, 1.0f / 60.0f);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(frontend.sdlRenderer(), &w, &h);
        SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        EXPECT_EQ(SDL_RenderReadPixels(frontend.sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, screen->pixels,
                                       screen->pitch),
                  0);
        int dark = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto* p = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch + x * 4;
                if (p[0] + p[1] + p[2] < 60) ++dark;
            }
        SDL_FreeSurface(screen);
        return dark;
    };
    const int plain = darkPixels();
    number->label->outline = TextOutline{12, Color{0, 0, 0, 1}, 0, {}};
    const int rimmed = darkPixels();
    EXPECT_EQ(plain, 0);
    EXPECT_GT(rimmed, 100);
}

// On windows of other shapes than the logical screen, and at scales where
// the screen ends inside a pixel, the backdrop runs on to the window's
// edges: no row of the bar colour, and no dark line where the screen meets
// its mirror image.
TEST(DesktopRenderer, BackdropReachesTheWindowEdgesWithoutSeams) {
    // A backdrop of one soft gradient from corner to corner, where any line
    // shows as a jump between neighbouring pixels.
    testing_support::TempDir art("backdrop");
    std::ofstream(art.path() / "gradient.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"1280\" viewBox=\"0 0 720 1280\">"
           "<linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" stop-color=\"#6a9a4a\"/>"
           "<stop offset=\"1\" stop-color=\"#86c0e8\"/></linearGradient>"
           "<rect width=\"720\" height=\"1280\" fill=\"url(#g)\"/></svg>";
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{103, 229}, {229, 103}, {90, 190}, {780, 1688}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        FrontendOptions fo;
        fo.headless = true;
        fo.width = w;
        fo.height = h;
        fo.artDir = art.str();
        SdlFrontend frontend(fo);
        ASSERT_NE(frontend.sdlRenderer(), nullptr);
        App app{Services{}};
        app.scenes().registerScene("Backdrop", [](Scene& scene) {
            scene.root().addChild("background").texture = Texture{"gradient", {}};
        });
        app.openScene("Backdrop");
        frontend.step(app, 1.0f / 60.0f);

        SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_EQ(SDL_RenderReadPixels(frontend.sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, screen->pixels,
                                       screen->pitch),
                  0);
        auto at = [screen](int x, int y) { return static_cast<const Uint8*>(screen->pixels) + y * screen->pitch + x * 4; };
        const bool tall = h * 720 > w * 1280;
        const int n = tall ? h : w;
        int worstStep = 0, bars = 0;
        for (int i = 0; i < n; ++i) {
            const Uint8* p = tall ? at(w / 2, i) : at(i, h / 2);
            if (p[0] == 0x24 && p[1] == 0x1c && p[2] == 0x15) ++bars;
            if (i > 0) {
                const Uint8* q = tall ? at(w / 2, i - 1) : at(i - 1, h / 2);
                for (int c = 0; c < 3; ++c) worstStep = std::max(worstStep, std::abs(p[c] - q[c]));
            }
        }
        SDL_FreeSurface(screen);
        EXPECT_EQ(bars, 0);
        EXPECT_LE(worstStep, 3);
    }
}

// A picture at rest shows at the angle it stands at: drawn once (as a
// picture that turns is drawn) and then again (baked at its angle, as a
// picture at rest is), its one red corner lands in the same place, a
// quarter and half turn included.
TEST(DesktopRenderer, APictureAtRestKeepsItsAngle) {
    testing_support::TempDir art("turned");
    std::ofstream(art.path() / "corner.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
           "<rect width=\"30\" height=\"30\" fill=\"#ff0000\"/></svg>";
    constexpr int kW = 360, kH = 640;
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(pixels);
    ASSERT_NE(renderer, nullptr);
    // Where the red pixels are, on average.
    auto red = [pixels] {
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Uint32 p = static_cast<const Uint32*>(pixels->pixels)[y * pixels->pitch / 4 + x];
                if (((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 60) sx += x, sy += y, ++n;
            }
        return std::make_pair(sx / std::max(n, 1.0), sy / std::max(n, 1.0));
    };
    App app{Services{}};
    for (float angle : {0.0f, 60.0f, 90.0f, 180.0f, 270.0f, 300.0f}) {
        SCOPED_TRACE(angle);
        MemoryLog log;
        SdlRenderer drawer(renderer, art.str(), "", log);
        Scene scene("Turned", app);
        Node& mark = scene.root().addChild("mark");
        mark.sprite = Sprite{"corner", {}};
        mark.scale = Vec3{2, 2, 1};
        mark.rotation = angle;
        drawer.draw(&scene);
        const auto turning = red();
        drawer.draw(&scene);
        drawer.draw(&scene);
        const auto still = red();
        EXPECT_NEAR(still.first, turning.first, 1.5);
        EXPECT_NEAR(still.second, turning.second, 1.5);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(pixels);
}

// A renderer of its own over a surface in memory, whose pixels a test reads.
struct Canvas {
    SDL_Surface* pixels;
    MemoryLog log;
    std::unique_ptr<SdlRenderer> drawer;
    SDL_Renderer* renderer;
    explicit Canvas(const FrontendOptions& fo)
        : pixels(SDL_CreateRGBSurfaceWithFormat(0, fo.width, fo.height, 32, SDL_PIXELFORMAT_RGB888)),
          renderer(SDL_CreateSoftwareRenderer(pixels)) {
        if (renderer) drawer = std::make_unique<SdlRenderer>(renderer, fo.artDir, fo.fontPath, log);
    }
    ~Canvas() {
        drawer.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(pixels);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // The largest difference of a colour channel from `other`'s pixels, in 255ths.
    int differenceFrom(const Canvas& other) const {
        int worst = 0;
        for (int y = 0; y < pixels->h; ++y) {
            const auto* a = static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch;
            const auto* b = static_cast<const Uint8*>(other.pixels->pixels) + y * other.pixels->pitch;
            // The fourth byte of each pixel is not shown (RGB888).
            for (int x = 0; x < pixels->w * 4; ++x)
                if (x % 4 != 3) worst = std::max(worst, std::abs(int{a[x]} - int{b[x]}));
        }
        return worst;
    }
};

// The game's screens in a hidden window of the given size, with every
// service, for tests that draw its frames through canvases of their own.
struct HeadlessGame {
    FrontendOptions fo;
    std::unique_ptr<SdlFrontend> frontend;
    std::unique_ptr<App> app;
    HeadlessGame(int width, int height) {
        fo.headless = true;
        fo.width = width;
        fo.height = height;
        fo.artDir = std::string(TARNWELL_SOURCE_ASSETS) + "/art";
        fo.fontPath = SdlRenderer::findFont(TARNWELL_SOURCE_ASSETS);
        frontend = std::make_unique<SdlFrontend>(fo);
        ServiceOptions so;
        so.assets = TARNWELL_SOURCE_ASSETS;
        so.dataDir = fs::temp_directory_path().string();
        so.quietLog = true;
        app = std::make_unique<App>(assembleServices(*frontend, so).services);
        registerGameScenes(*app);
    }
    void openLevel(int section, int level) {
        SectionState::sectionID = section;
        PlayState::selectedLevel = level - 1;
        app->openScene("PlayScene");
    }
};

// Every change to what a node draws redraws the screen where it was and
// is, and no change below a hidden node redraws anything: a change missed
// would leave stale pixels, and a still screen must cost no drawing.
TEST(DirtyDrawing, EveryDrawnChangeRedrawsAndNoHiddenOne) {
    FrontendOptions fo;
    fo.width = 360;
    fo.height = 640;
    fo.artDir = std::string(TARNWELL_SOURCE_ASSETS) + "/art";
    fo.fontPath = SdlRenderer::findFont(TARNWELL_SOURCE_ASSETS);
    if (fo.fontPath.empty()) GTEST_SKIP() << "no font on this machine";
    Canvas canvas(fo);
    ASSERT_TRUE(canvas.drawer);
    App app{Services{}};
    app.scenes().registerScene("Bits", [](Scene& scene) {
        Node& tile = scene.root().addChild("tile");
        tile.sprite = Sprite{"straight-dry", {}};
        Node& text = scene.root().addChild("text");
        text.position = Vec3{0, 300, 0};
        text.label = Label{"Level 1 - 1", 40};
        text.label->outline.width = 2;
        Node& hidden = scene.root().addChild("hidden");
        hidden.sprite = Sprite{"panel", {}};
        hidden.setShown(false);
    });
    app.openScene("Bits");
    Node& root = app.scene()->root();
    Node& tile = *root.find("tile");
    Node& text = *root.find("text");
    Node& hidden = *root.find("hidden");
    auto redrew = [&] {
        canvas.drawer->draw(app.scene());
        const std::vector<SDL_Rect>* rects = canvas.drawer->changedRects();
        return !rects || !rects->empty();
    };
    EXPECT_TRUE(redrew());
    EXPECT_FALSE(redrew());

    struct Change {
        const char* what;
        std::function<void()> apply, undo;
        bool drawn;
    };
    const std::vector<Change> changes = {
        {"rotation", [&] { tile.rotation = 60; }, [&] { tile.rotation = 0; }, true},
        {"position", [&] { tile.position.x = 3; }, [&] { tile.position.x = 0; }, true},
        {"scale", [&] { tile.scale.y = 0.5f; }, [&] { tile.scale.y = 1; }, true},
        {"sprite", [&] { tile.sprite->name = "straight-wet"; }, [&] { tile.sprite->name = "straight-dry"; }, true},
        {"tint", [&] { tile.sprite->tint.a = 0.5f; }, [&] { tile.sprite->tint.a = 1; }, true},
        {"text", [&] { text.label->text = "Level 1 - 2"; }, [&] { text.label->text = "Level 1 - 1"; }, true},
        {"wrap width", [&] { text.label->wrapWidth = 150; }, [&] { text.label->wrapWidth = 0; }, true},
        {"outline", [&] { text.label->outline.width = 0; }, [&] { text.label->outline.width = 2; }, true},
        {"outline colour", [&] { text.label->outline.color.r = 1; }, [&] { text.label->outline.color.r = 0; }, true},
        {"shadow", [&] { text.label->outline.shadow = 4; }, [&] { text.label->outline.shadow = 0; }, true},
        {"shown", [&] { tile.setShown(false); }, [&] { tile.setShown(true); }, true},
        {"order", [&] { root.raiseChild(tile); }, [&] { root.raiseChild(text); root.raiseChild(hidden); }, true},
        {"a hidden node's picture", [&] { hidden.sprite->name = "shade"; }, [&] { hidden.sprite->name = "panel"; },
         false},
        {"a hidden node's position", [&] { hidden.position.y = 9; }, [&] { hidden.position.y = 0; }, false},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_EQ(redrew(), c.drawn) << c.what;
        c.undo();
        EXPECT_EQ(redrew(), c.drawn) << c.what << ", undone";
        EXPECT_FALSE(redrew()) << c.what << ", still";
    }
}

// Drawing a frame only where it changed leaves the pixels a whole redraw
// leaves: on a board with fans turning, while a tile turns and while the
// pause dialog opens over it; and over the menus, where titles scaled from
// their font size appear and a toast pops up. Two renderers watch the same
// frames, one drawing as the game does, the other every frame whole.
TEST(DirtyDrawing, LeavesThePixelsOfAWholeRedraw) {
    struct Case {
        std::string name;
        int w, h, frames;
        std::function<void(HeadlessGame&)> open;
        std::function<void(App&, int frame)> play;
    };
    const std::vector<Case> cases{
        // The logical screen's own shape, and a wider window where the
        // backdrop's mirror images fill the sides. Three turns of the fans
        // first, each angle made once and drawn again, then a tile's turn
        // and the pause.
        {"fans 360x640", 360, 640, 250, [](HeadlessGame& g) { g.openLevel(4, 30); },
         [](App& app, int frame) {
             if (frame == 170) app.tapPath("board/cell16");
             if (frame == 210) app.tapPath("hud/pause");
         }},
        {"fans 480x640", 480, 640, 250, [](HeadlessGame& g) { g.openLevel(4, 30); },
         [](App& app, int frame) {
             if (frame == 170) app.tapPath("board/cell16");
             if (frame == 210) app.tapPath("hud/pause");
         }},
        // A level played to its win: a hint first, then the fewest answer
        // tap by tap, the bloom, the shade and the completion dialog
        // growing in over the board, and the dialog at rest.
        {"a win 360x640", 360, 640, 420, [](HeadlessGame& g) { g.openLevel(1, 5); },
         [](App& app, int frame) {
             auto* game = findComponent<GameScript>(app.scene()->root());
             if (!game) return;
             if (frame == 20) app.tapPath("hud/hint");
             const int tap = (frame - 120) / 20;
             if (frame >= 120 && (frame - 120) % 20 == 0 && game->fewestTapsKnown() &&
                 tap < static_cast<int>(game->fewestAnswer().size()))
                 app.tapPath("board/cell" + std::to_string(game->fewestAnswer()[static_cast<std::size_t>(tap)]));
             if (frame == 419) {
                 EXPECT_TRUE(app.scene()->root().findPath("dialogs/complete")->isDrawn()) << "not won";
             }
         }},
        {"menus", 720, 1280, 200, [](HeadlessGame& g) { g.app->openScene("MenuScene"); },
         [](App& app, int frame) {
             if (frame == 5) app.tapPath("terms/accept");
             if (frame == 25) app.tapPath("menu/sections");
             if (frame == 120) app.tapPath("list/content/section2");  // locked: a toast says so
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessGame game(c.w, c.h);
        ASSERT_NE(game.frontend->sdlRenderer(), nullptr);
        App& app = *game.app;
        c.open(game);

        Canvas changed(game.fo), whole(game.fo), shown(game.fo);
        ASSERT_TRUE(changed.drawer && whole.drawer);
        int worst = 0, worstShown = 0, framesCompared = 0;
        for (int frame = 0; frame < c.frames; ++frame) {
            c.play(app, frame);
            app.frame(1.0 / 60.0);  // a display period, as the window loop steps
            changed.drawer->draw(app.scene());
            whole.drawer->invalidate();
            whole.drawer->draw(app.scene());
            worst = std::max(worst, changed.differenceFrom(whole));
            // The window as the player sees it: given only the rectangles
            // the frame says it changed.
            if (const std::vector<SDL_Rect>* rects = changed.drawer->changedRects()) {
                for (SDL_Rect r : *rects) SDL_BlitSurface(changed.pixels, &r, shown.pixels, &r);
            } else {
                SDL_BlitSurface(changed.pixels, nullptr, shown.pixels, nullptr);
            }
            worstShown = std::max(worstShown, shown.differenceFrom(changed));
            ++framesCompared;
        }
        EXPECT_EQ(framesCompared, c.frames);
        EXPECT_LE(worst, 1) << "largest difference of a channel, in 255ths";
        EXPECT_EQ(worstShown, 0) << "a present of the changed rectangles alone leaves stale pixels";
    }
}

// What a still screen holds hidden is made while it stands still: the pause
// dialog then pops in without a picture made in its frames, and with the
// pixels of a renderer that made them as they showed.
TEST(DirtyDrawing, HiddenPicturesMadeAheadAreTheOnesShown) {
    HeadlessGame game(360, 640);
    ASSERT_NE(game.frontend->sdlRenderer(), nullptr);
    App& app = *game.app;
    game.openLevel(1, 5);
    Canvas ahead(game.fo), asShown(game.fo);
    ASSERT_TRUE(ahead.drawer && asShown.drawer);
    auto frame = [&] {
        app.frame(1.0 / 60.0);
        ahead.drawer->draw(app.scene());
        asShown.drawer->draw(app.scene());
    };
    for (int i = 0; i < 90; ++i) frame();
    int slices = 0;
    while (ahead.drawer->prepare(app.scene(), 0.004) && slices < 500) ++slices;
    EXPECT_LT(slices, 500) << "still preparing";
    EXPECT_FALSE(ahead.drawer->prepare(app.scene(), 1)) << "a still screen prepares once";
    const std::uint64_t before = ahead.drawer->counts.picturesMade;
    const std::uint64_t shownBefore = asShown.drawer->counts.picturesMade;
    ASSERT_TRUE(app.tapPath("hud/pause"));
    int worst = 0;
    for (int i = 0; i < 40; ++i) {
        frame();
        worst = std::max(worst, ahead.differenceFrom(asShown));
    }
    EXPECT_TRUE(app.scene()->root().findPath("dialogs/pause")->isDrawn());
    EXPECT_GT(asShown.drawer->counts.picturesMade, shownBefore) << "the dialog showed nothing new";
    EXPECT_EQ(ahead.drawer->counts.picturesMade, before) << "pictures made as the dialog showed";
    EXPECT_EQ(worst, 0) << "largest difference of a colour channel, in 255ths";
}

// Every node of `root`'s tree, shown or not, with every popup at the size
// it rests at once open.
void openPopupsAtRest(Node& root) {
    if (auto* pop = root.getComponent<UIScaleAnimation>()) (pop->target ? *pop->target : root).scale = pop->scaleTo;
    for (auto& child : root.children()) openPopupsAtRest(*child);
}
void visitAll(Node& root, const std::function<void(Node&)>& fn) {
    fn(root);
    for (auto& child : root.children()) visitAll(*child, fn);
}

// On a 390 x 844 phone, the smallest a thumb hits reliably is 48 CSS
// pixels: every button and link of every screen and dialog has a hit box
// at least that wide and high there, as the taps find it (the letterbox's
// scale and the nodes' world maps). Shades and other whole-screen catches
// are left out; a locked level button takes no taps at all.
TEST(DesktopLayout, EveryButtonIsAThumbWideOnAPhone) {
    const Letterbox phone = letterbox(390, 844);
    HeadlessGame game(390, 844);
    App& app = *game.app;
    app.allowQuit();  // the desktop menu's quit button too
    struct Screen {
        const char* name;
        std::function<void()> open;
    };
    const std::vector<Screen> screens{
        {"menu", [&] { app.openScene("MenuScene"); }},
        {"sections", [&] { app.openScene("SectionScene"); }},
        {"levels", [&] { app.openScene("LevelScene"); }},
        {"intro", [&] { app.openScene("IntroScene"); }},
        {"play", [&] { game.openLevel(1, 12); }},
        {"daily", [&] { app.openScene("DailyScene"); }},
        {"more puzzles", [&] { app.openScene("MoreScene"); }},
        {"statistics", [&] { app.openScene("StatsScene"); }},
        {"settings", [&] { app.openScene("SettingsScene"); }},
    };
    int measured = 0;
    for (const Screen& sc : screens) {
        SCOPED_TRACE(sc.name);
        sc.open();
        for (int i = 0; i < 3; ++i) app.frame(1.0f / 60.0f);
        Node& root = app.scene()->root();
        openPopupsAtRest(root);
        visitAll(root, [&](Node& n) {
            float w = 0, h = 0;
            if (n.button && n.button->hitBox) w = n.button->width, h = n.button->height;
            else if (n.link) w = n.link->width, h = n.link->height;
            else return;
            const Placement p = decompose(worldTransform(n));
            w *= std::fabs(p.scaleX);
            h *= std::fabs(p.scaleY);
            if (w >= kScreenWidth && h >= kScreenHeight * 0.9f) return;
            ++measured;
            const float cssW = w * phone.scale, cssH = h * phone.scale;
            EXPECT_GE(std::min(cssW, cssH), 48.0f) << n.path() << " is " << cssW << " x " << cssH << " CSS px";
        });
    }
    EXPECT_GT(measured, 60);
}

// Every text of every dialog lies inside its frame, at the longest it can
// say: its letters as the font draws them, wrapped as drawn, within the
// parchment of the panel or tag behind it less a margin. And the hint's
// message, on its own tag, covers no cell of any board.
TEST(DesktopLayout, EveryDialogTextFitsItsFrame) {
    HeadlessGame game(720, 1280);
    if (game.fo.fontPath.empty()) GTEST_SKIP() << "no font on this machine";
    Canvas canvas(game.fo);
    ASSERT_TRUE(canvas.drawer);
    App& app = *game.app;
    // The parchment inside each frame's rim, in its art's units (y up),
    // less a margin so no letter touches the rim.
    struct Parchment {
        float left, right, top, bottom;
    };
    const std::map<std::string, Parchment> parchments{
        {"panel", {-262, 262, 192, -186}},
        {"panel-medium", {-282, 282, 332, -326}},
        {"panel-tall", {-282, 282, 392, -386}},
        {"toast", {-214, 214, 36, -30}},
    };
    constexpr float kMargin = 8;
    struct Fit {
        const char* frame;  // the sprite behind the text
        const char* label;
        std::vector<std::string> texts;  // empty: the text it has
    };
    const std::string panel = "dialogs/", taps = panel + "complete/taps";
    const std::vector<Fit> play{
        {"dialogs/complete/panel", "dialogs/complete/title", {}},
        {"dialogs/complete/panel", "dialogs/complete/level", {"4 - 30"}},
        {"dialogs/complete/panel", "dialogs/complete/taps",
         {tw::tapsText(999, 99, true), tw::tapsText(999, 99, false), tw::tapsText(99, 99, false),
          tw::tapsText(999, -1, false)}},
        {"dialogs/complete/notSaved", "dialogs/complete/notSaved/text", {}},
        {"dialogs/pause/panel", "dialogs/pause/title", {}},
        {"dialogs/gameOver/panel", "dialogs/gameOver/title", {"Out of moves", "Out of time"}},
        {"dialogs/gameOver/panel", "dialogs/gameOver/undo/caption", {}},
        {"dialogs/newFunction/panel", "dialogs/newFunction/heading", {}},
        {"dialogs/newFunction/panel", "dialogs/newFunction/text",
         {GameScript::kMovesNoticeText, GameScript::kSecondsNoticeText}},
        {"dialogs/tutorial/panel", "dialogs/tutorial/Level1-19Tutorial/heading", {}},
        {"dialogs/tutorial/panel", "dialogs/tutorial/Level1-19Tutorial/text", {}},
        {"dialogs/tutorial/panel", "dialogs/tutorial/Level3-1Tutorial/heading", {}},
        {"dialogs/tutorial/panel", "dialogs/tutorial/Level3-1Tutorial/text", {}},
        {"dialogs/tutorial/panel", "dialogs/tutorial/Level4-1Tutorial/heading", {}},
        {"dialogs/tutorial/panel", "dialogs/tutorial/Level4-1Tutorial/text", {}},
        {"hud/noHint", "hud/noHint/text", {GameScript::kNoWayText, GameScript::kLockedWayText}},
    };
    const std::vector<Fit> menu{
        {"terms/panel", "terms/title", {}},
        {"terms/panel", "terms/scroll/content/text", {}},
        {"terms/panel", "terms/scroll/content/text/link", {}},
    };
    auto check = [&](const std::vector<Fit>& fits) {
        Node& root = app.scene()->root();
        openPopupsAtRest(root);
        for (const Fit& f : fits) {
            Node* frame = root.findPath(f.frame);
            Node* label = root.findPath(f.label);
            ASSERT_TRUE(frame && frame->sprite && label && label->label) << f.label;
            ASSERT_EQ(parchments.count(frame->sprite->name), 1u) << frame->sprite->name;
            const Parchment& art = parchments.at(frame->sprite->name);
            const Affine2 fw = worldTransform(*frame), lw = worldTransform(*label);
            const Placement fp = decompose(fw), lp = decompose(lw);
            const float left = fp.x + (art.left + kMargin) * fp.scaleX, right = fp.x + (art.right - kMargin) * fp.scaleX;
            const float top = fp.y + (art.top - kMargin) * fp.scaleY, bottom = fp.y + (art.bottom + kMargin) * fp.scaleY;
            std::vector<std::string> texts = f.texts;
            if (texts.empty()) texts.push_back(label->label->text);
            for (const std::string& t : texts) {
                SCOPED_TRACE(std::string(f.label) + ": " + t);
                Label said = *label->label;
                said.text = t;
                const SdlRenderer::TextInk ink = canvas.drawer->measureText(said);
                ASSERT_GT(ink.right - ink.left, 0.0f);
                EXPECT_GE(lp.x + ink.left * lp.scaleX, left);
                EXPECT_LE(lp.x + ink.right * lp.scaleX, right);
                EXPECT_LE(lp.y + ink.top * lp.scaleY, top);
                EXPECT_GE(lp.y + ink.bottom * lp.scaleY, bottom);
            }
        }
    };
    // The record's screens at their widest figures, the outer columns of
    // the statistics and the calendar's lines.
    const std::vector<Fit> daily{
        {"statusTag", "status", {DailyScript::statusText({true, true, 999, 999, false, false}), "Not won yet"}},
        {"calendar/panel", "calendar/streak", {"Streak 999 \u00b7 best 999"}},
        {"calendar/panel", "calendar/months", {"December 2026 \u2013 January 2027", "September \u2013 October 2027"}},
        {"calendar/panel", "calendar/hint", {}},
    };
    const std::vector<Fit> stats{
        {"panel/art", "panel/sections/section1/value", {"30/30"}},
        {"panel/art", "panel/sections/section1/stars", {"999"}},
        {"panel/art", "panel/sections/section1/caption", {}},
        {"panel/art", "panel/sections/section4/value", {"30/30"}},
        {"panel/art", "panel/sections/section4/stars", {"999"}},
        {"panel/art", "panel/sections/section4/caption", {}},
        {"panel/art", "panel/daily/played/value", {"9999"}},
        {"panel/art", "panel/daily/best/value", {"9999"}},
        {"panel/art", "panel/daily/best/caption", {}},
        {"panel/art", "panel/endless/easy/value", {"9999"}},
        {"panel/art", "panel/endless/easy/stars", {"9999"}},
        {"panel/art", "panel/endless/expert/value", {"9999"}},
        {"panel/art", "panel/endless/expert/stars", {"9999"}},
        {"panel/art", "panel/noHintHeading", {}},
        {"panel/art", "panel/noHint/value", {"100%"}},
        {"panel/art", "panel/noHint/caption", {"of 99999 wins"}},
    };
    game.openLevel(1, 1);
    app.frame(1.0f / 60.0f);
    check(play);
    app.openScene("MenuScene");
    app.frame(1.0f / 60.0f);
    check(menu);
    app.openScene("DailyScene");
    app.frame(1.0f / 60.0f);
    check(daily);
    app.openScene("StatsScene");
    app.frame(1.0f / 60.0f);
    check(stats);

    // The hint's tag against every cell a tile may stand on.
    game.openLevel(1, 1);
    app.frame(1.0f / 60.0f);
    Node& tag = app.scene()->root().findPath("hud/noHint") ? *app.scene()->root().findPath("hud/noHint")
                                                          : app.scene()->root();
    const Placement tp = decompose(worldTransform(tag));
    const float tagBottom = tp.y - 45 * tp.scaleY, tagHalfWidth = 240 * tp.scaleX;
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (isUnusedCell(cell)) continue;
        const Vec3 c = cellCentre(cell);
        const bool apart = c.y + kCellHeight / 2 <= tagBottom || std::fabs(c.x - tp.x) >= tagHalfWidth + kCellWidth / 2;
        EXPECT_TRUE(apart) << "the hint's message covers cell " << cell;
    }
}

// A dialog's shade dims the whole window, not only the logical screen: at
// every shape, taller or wider than the game's, each pixel along the four
// window edges is darker once the pause dialog (a pop-in with its shade
// beside it) or the terms panel (its shade inside it) is up than just
// before, drawn as the game draws, only where the frame changed.
TEST(DesktopRenderer, ShadesReachEveryEdgeOfTheWindow) {
    struct Dialog {
        const char* name;
        std::function<void(HeadlessGame&)> open;
        std::function<void(App&)> bringUp;
    };
    const std::vector<Dialog> dialogs{
        {"pause", [](HeadlessGame& g) { g.openLevel(1, 3); }, [](App& app) { app.tapPath("hud/pause"); }},
        // Held back at first, to see the menu without it.
        {"terms",
         [](HeadlessGame& g) {
             g.app->openScene("MenuScene");
             g.app->scene()->root().findPath("terms")->setShown(false);
         },
         [](App& app) { app.scene()->root().findPath("terms")->setShown(true); }},
    };
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{390, 844}, {1920, 1080}, {1280, 720}, {720, 1280}}) {
        for (const Dialog& d : dialogs) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + d.name);
            HeadlessGame game(w, h);
            App& app = *game.app;
            d.open(game);
            Canvas canvas(game.fo);
            ASSERT_TRUE(canvas.drawer);
            auto edges = [&] {
                std::vector<int> sums;
                auto add = [&](int x, int y) {
                    const auto* p = static_cast<const Uint8*>(canvas.pixels->pixels) + y * canvas.pixels->pitch + x * 4;
                    sums.push_back(p[0] + p[1] + p[2]);
                };
                for (int x = 0; x < w; x += 7) add(x, 0), add(x, h - 1);
                for (int y = 0; y < h; y += 7) add(0, y), add(w - 1, y);
                return sums;
            };
            for (int i = 0; i < 40; ++i) {
                app.frame(1.0f / 60.0f);
                canvas.drawer->draw(app.scene());
            }
            const std::vector<int> bright = edges();
            d.bringUp(app);
            for (int i = 0; i < 60; ++i) {
                app.frame(1.0f / 60.0f);
                canvas.drawer->draw(app.scene());
            }
            const std::vector<int> shaded = edges();
            int lit = 0;
            for (std::size_t i = 0; i < bright.size(); ++i) lit += shaded[i] * 10 > bright[i] * 7 ? 1 : 0;
            EXPECT_EQ(lit, 0) << "edge pixels left bright, of " << bright.size();
        }
    }
}

// Where a copy's picture is transparent it changes nothing, so a frame's
// changed area counts only the part with ink: every pixel a copy changes,
// turned, mirrored or scaled, lies inside that part's bounds. And the
// software renderer turns or mirrors a copy whole before copying it one to
// one, so a turned copy cut into pieces by clips is the whole copy.
TEST(DirtyDrawing, CopiesChangeOnlyWhereTheirPictureHasInk) {
    const std::string hint = SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY) ? SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY) : "";
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // as the game draws
    constexpr int kW = 200, kH = 200, kPw = 64, kPh = 48;
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(canvas);
    ASSERT_NE(renderer, nullptr);
    // Ink only in a block off the picture's centre, so that a turn or a
    // mirror taken the wrong way round puts it elsewhere.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, kPw, kPh, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(picture, nullptr, 0);
    SDL_Rect block{44, 6, 12, 8};
    SDL_FillRect(picture, &block, 0xffff2020);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const PixelRect ink{block.x, block.y, block.w, block.h};
    auto pixels = [&] {
        SDL_RenderFlush(renderer);
        std::vector<Uint32> all;
        for (int y = 0; y < kH; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch);
            all.insert(all.end(), row, row + kW);
        }
        return all;
    };
    auto clear = [&] {
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 90, 90, 90, 255);
        SDL_RenderClear(renderer);
    };
    struct Case {
        double angle;
        SDL_RendererFlip flip;
        float scale;
    };
    for (const Case& c : {Case{0, SDL_FLIP_NONE, 1}, Case{0, SDL_FLIP_NONE, 1.4f}, Case{37, SDL_FLIP_NONE, 1},
                          Case{90, SDL_FLIP_NONE, 1.5f}, Case{200, SDL_FLIP_NONE, 0.8f},
                          Case{0, SDL_FLIP_HORIZONTAL, 1}, Case{120, SDL_FLIP_VERTICAL, 1.3f}}) {
        SCOPED_TRACE(std::to_string(c.angle) + " degrees, flip " + std::to_string(c.flip) + ", scale " +
                     std::to_string(c.scale));
        const SDL_FRect dst{60.3f, 70.6f, kPw * c.scale, kPh * c.scale};
        clear();
        const std::vector<Uint32> bare = pixels();
        SDL_RenderCopyExF(renderer, texture, nullptr, &dst, c.angle, nullptr, c.flip);
        const std::vector<Uint32> whole = pixels();
        const PixelRect bounds = inkBounds(dst.x, dst.y, dst.w, dst.h, kPw, kPh, ink, c.angle,
                                           (c.flip & SDL_FLIP_HORIZONTAL) != 0, (c.flip & SDL_FLIP_VERTICAL) != 0, 2);
        int changed = 0, outside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (whole[y * kW + x] != bare[y * kW + x]) {
                    ++changed;
                    if (!bounds.contains(PixelRect{x, y, 1, 1})) ++outside;
                }
        EXPECT_GT(changed, 60);
        EXPECT_EQ(outside, 0) << "pixels changed outside the ink's bounds";
        const PixelRect all = turnedBounds(dst.x + dst.w / 2, dst.y + dst.h / 2, dst.w, dst.h, c.angle, 2);
        EXPECT_LT(bounds.area() * 4, all.area());
        if (c.angle == 0 && c.flip == SDL_FLIP_NONE) continue;  // scaled upright: cut, it samples otherwise
        clear();
        for (const SDL_Rect& piece : {SDL_Rect{0, 0, 93, 101}, SDL_Rect{93, 0, 107, 101}, SDL_Rect{0, 101, 93, 99},
                                      SDL_Rect{93, 101, 107, 99}}) {
            SDL_RenderSetClipRect(renderer, &piece);
            SDL_RenderCopyExF(renderer, texture, nullptr, &dst, c.angle, nullptr, c.flip);
        }
        EXPECT_TRUE(pixels() == whole) << "a turned copy cut by clips differs from the whole copy";
    }
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(picture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(canvas);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, hint.c_str());
}

// A picture that comes to rest at the end of a tween is drawn as it stays
// in that very frame: the screen then stands still and is not drawn again,
// so it must not keep the scaled copy the picture moved as.
TEST(DesktopRenderer, APictureComingToRestIsDrawnAsItStays) {
    testing_support::TempDir art("resting");
    std::ofstream(art.path() / "dot.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
           "<circle cx=\"50\" cy=\"50\" r=\"37\" fill=\"#2060ff\"/></svg>";
    FrontendOptions fo;
    fo.width = 360;
    fo.height = 640;
    fo.artDir = art.str();
    Canvas moved(fo), still(fo);
    ASSERT_TRUE(moved.drawer && still.drawer);
    App app{Services{}};
    Node* dot = nullptr;
    app.scenes().registerScene("Dot", [&dot](Scene& scene) {
        dot = &scene.root().addChild("dot");
        dot->sprite = Sprite{"dot", {}};
        dot->scale = Vec3{1.5f, 1.5f, 1};
    });
    app.openScene("Dot");
    ASSERT_NE(dot, nullptr);
    for (int frame = 0; frame < 3; ++frame) moved.drawer->draw(app.scene());
    Tween grow;
    grow.property = Tween::Property::Scale;
    grow.from = dot->scale;
    grow.to = Vec3{2.03f, 2.03f, 1};
    grow.duration = 0.1f;
    dot->tweens.push_back(grow);
    // Drawn while it grows, and in the frame it stops; no frame after.
    int frames = 0;
    for (; !dot->tweens.empty() && frames < 30; ++frames) {
        app.frame(1.0f / 60.0f);
        moved.drawer->draw(app.scene());
    }
    EXPECT_LT(frames, 30);
    for (int frame = 0; frame < 3; ++frame) still.drawer->draw(app.scene());
    EXPECT_LE(moved.differenceFrom(still), 1) << "largest difference of a channel, in 255ths";
}

}  // namespace
}  // namespace tw
