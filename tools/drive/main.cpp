// drive: plays the game's screens without a display, from a script, for
// end-to-end tests and screenshots. Same App, same screens and the same
// drawing as the desktop game, on SDL's dummy video driver with the
// software renderer and no sound device.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>

#include "app/Scenes.h"
#include "board/PlayState.h"
#include "data/SectionState.h"
#include "drive/DriveScript.h"
#include "platform/App.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Store.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"
#include "updates/LevelUpdate.h"

#ifndef TARNWELL_SOURCE_ASSETS
#define TARNWELL_SOURCE_ASSETS "assets"
#endif

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "Usage: drive [--data-dir DIR] [--assets DIR] [--service URL] [--size WxH] [--scene NAME] SCRIPT\n"
    "  --data-dir DIR   keep the saved store in DIR/store.db (default: in memory)\n"
    "  --assets DIR     the game's assets (default: beside the program, else the source tree)\n"
    "  --service URL    ask this level service for level updates (default: offline)\n"
    "  --size WxH       the window's pixels (default 720x1280)\n"
    "  --scene NAME     open this screen instead of the start screen\n"
    "  --section S --level N   the current section (1-4) and level (1-30), e.g. with --scene PlayScene\n"
    "  -h, --help       show this text\n"
    "SCRIPT commands, one a line ('#' starts a comment):\n"
    "  wait SECONDS | tap PATH | rightclick PATH | tapat X Y | tapcell N\n"
    "  key escape|back|left|right|backspace|ctrl+z\n"
    "  drag X1 Y1 X2 Y2 SECONDS | wheel X Y STEPS (logical units, origin at the centre, y up)\n"
    "  shot FILE.png | dump FILE.json | expect PATH active|text|sprite|rotation VALUE | expect scene NAME\n";

struct Options {
    std::string dataDir, assets, service, scene, script;
    int width = 720, height = 1280;
    int section = 0, level = 0;  // 0: as the screens set them
};

// Fills `o` from the command line; false (with a one-line message naming
// the word at fault) on a bad one.
bool parseArgs(int argc, char** argv, Options& o, bool& help) {
    std::string size, section, level;
    std::vector<std::string> scripts;
    tw::CommandLine line("drive");
    line.value("--data-dir", o.dataDir);
    line.value("--assets", o.assets);
    line.value("--service", o.service);
    line.value("--scene", o.scene);
    line.value("--section", section);
    line.value("--level", level);
    line.value("--size", size);
    line.rest(scripts);
    if (!line.parse(argc, argv, std::cerr)) return false;
    help = line.helpAsked();
    if (help) return true;
    auto bad = [](const char* name, const std::string& value) {
        std::cerr << "drive: bad value for " << name << ": " << value << "\n";
        return false;
    };
    if (line.given("--size")) {
        const auto wh = tw::sizeIn(size, 64, 8192);
        if (!wh) return bad("--size", size);
        o.width = wh->width;
        o.height = wh->height;
    }
    auto number = [&](const char* name, const std::string& value, int hi, int& to) {
        if (!line.given(name)) return true;
        const auto n = tw::intIn(value, 1, hi);
        if (!n) return bad(name, value);
        to = *n;
        return true;
    };
    if (!number("--section", section, 4, o.section) || !number("--level", level, 30, o.level)) return false;
    if (scripts.size() != 1) {
        std::cerr << (scripts.empty() ? std::string("drive: which script?\n")
                                      : "drive: one script at a time (got " + scripts[0] + " and " + scripts[1] + ")\n");
        return false;
    }
    o.script = scripts[0];
    return true;
}

// The window side of the scripts: frames through the front-end's own
// step, keys as SDL key events, pictures read back from the renderer.
class SdlHost final : public tw::drive::Host {
public:
    SdlHost(tw::SdlFrontend& frontend, tw::App& app) : frontend_(frontend), app_(app) {}
    void frame(float dt) override { frontend_.step(app_, dt); }
    bool key(const std::string& name) override {
        SDL_Keycode code = name == "escape" ? SDLK_ESCAPE
                           : name == "back" ? SDLK_AC_BACK
                           : name == "left" ? SDLK_LEFT
                           : name == "right" ? SDLK_RIGHT
                           : name == "backspace" ? SDLK_BACKSPACE
                           : name == "ctrl+z" ? SDLK_z
                                             : SDLK_UNKNOWN;
        if (code == SDLK_UNKNOWN) return false;
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        if (name == "ctrl+z") e.key.keysym.mod = KMOD_LCTRL;
        e.key.state = SDL_PRESSED;
        return SDL_PushEvent(&e) >= 0;
    }
    bool shot(const std::string& path) override { return frontend_.drawer().savePng(path); }
    void pointer(Pointer phase, float x, float y) override {
        static constexpr Uint32 kTypes[] = {SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP};
        const Point at = windowPoint(x, y);
        SDL_Event e{};
        e.type = kTypes[static_cast<int>(phase)];
        if (phase == Pointer::Move) {
            e.motion.x = at.x;
            e.motion.y = at.y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = phase == Pointer::Down ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = at.x;
            e.button.y = at.y;
        }
        SDL_PushEvent(&e);
    }
    void wheel(float x, float y, float steps) override {
        pointer(Pointer::Move, x, y);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = -static_cast<Sint32>(std::lround(steps));
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }

private:
    struct Point {
        Sint32 x, y;
    };
    // A logical point as the window's mouse coordinates: the hidden window
    // has as many points as its renderer has pixels.
    Point windowPoint(float x, float y) {
        const tw::Vec3 px = frontend_.drawer().letterbox().toPixel(x, y);
        return Point{static_cast<Sint32>(std::lround(px.x)), static_cast<Sint32>(std::lround(px.y))};
    }

    tw::SdlFrontend& frontend_;
    tw::App& app_;
};

// A private data directory for a run without --data-dir, removed at exit.
struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tarnwell-drive-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    Options o;
    bool help = false;
    if (!parseArgs(argc, argv, o, help)) return 2;
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    std::ifstream scriptFile(o.script);
    if (!scriptFile) {
        std::cerr << "drive: cannot read " << o.script << "\n";
        return 2;
    }
    std::vector<tw::drive::Command> commands;
    std::string error;
    if (!tw::drive::parseScript(scriptFile, commands, error)) {
        std::cerr << o.script << ":" << error << "\n";
        return 1;
    }
    if (!o.service.empty() && !tw::LevelService::setBaseAddress(o.service)) {
        std::cerr << "drive: bad level service address " << o.service << "\n";
        return 2;
    }

    // No display and no sound device: set before SDL starts.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string assets = o.assets.empty() ? tw::findAssets(TARNWELL_SOURCE_ASSETS) : o.assets;
    tw::FrontendOptions fo;
    fo.headless = true;
    fo.width = o.width;
    fo.height = o.height;
    fo.artDir = assets + "/art";
    fo.fontPath = tw::SdlRenderer::findFont(assets);
    tw::SdlFrontend frontend(fo);
    if (!frontend.ok()) return 2;

    TempDir temp;
    std::error_code ec;
    const std::string dataDir = fs::absolute(o.dataDir.empty() ? temp.path : o.dataDir, ec).string();
    fs::create_directories(dataDir, ec);
    tw::ServiceOptions so;
    so.assets = assets;
    so.dataDir = dataDir;
    // A given data directory keeps the store on disk, so a script (or a
    // later run) can check the saved progress.
    so.savedStore = !o.dataDir.empty();
    so.online = !o.service.empty();
    // Shared pictures stay with the run, never in the user's own folder.
    so.picturesDir = dataDir;
    tw::AssembledServices assembled = tw::assembleServices(frontend, so);
    auto* shareNotice = assembled.shareNotice;

    tw::App app(std::move(assembled.services));
    // As on the desktop: the menu can end the game, which ends the run.
    app.allowQuit();
    tw::registerGameScenes(app);
    frontend.onBack = [&app] { tw::goBack(app); };
    *shareNotice = [&app](const std::string& message) { tw::showToast(app, message); };
    const std::string scene = o.scene.empty() ? tw::startScene(app) : o.scene;
    if (!app.scenes().has(scene)) {
        std::cerr << "drive: no screen named " << scene << "\n";
        return 2;
    }
    if (o.section) tw::SectionState::sectionID = o.section;
    else tw::SectionState::currentSection(app.store());
    if (o.level) tw::PlayState::selectedLevel = o.level - 1;
    app.openScene(scene);

    SdlHost host(frontend, app);
    tw::drive::Runner runner(app, host);
    // The opening frame, drawn, as the game's first one is.
    host.frame(0);
    if (!runner.run(commands, error)) {
        std::cerr << o.script << ":" << error << "\n";
        return 1;
    }
    if (runner.quitAt() > 0) std::cerr << "drive: the game quit after line " << runner.quitAt() << "\n";
    std::cerr << "drive: " << o.script << " ran to its end (" << frontend.framesDrawn() << " frames drawn, "
              << frontend.framesSkipped() << " unchanged)\n";
    return 0;
}
