// The desktop game. Without arguments it opens the window on the start
// screen; the options are for the team, to open a given screen or to save
// one as a picture without a display.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/Scenes.h"
#include "board/PlayState.h"
#include "data/Constant.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"
#include "updates/LevelUpdate.h"

#ifndef TARNWELL_SOURCE_ASSETS
#define TARNWELL_SOURCE_ASSETS ""
#endif

namespace {

struct Options {
    std::string scene;
    int section = 0;  // 0: the saved one
    int level = 0;    // 1 to 30; 0: leave the selection alone
    std::string screenshot;
    int frames = 30;
    std::vector<std::string> taps;
    int width = 0, height = 0;  // 0: the default for the mode
    std::string service;        // the level service's base address; "" keeps the default
};

const char* kUsage =
    "usage: tarnwell [--scene NAME] [--section S] [--level N] [--screenshot FILE.png]\n"
    "                [--frames N] [--tap PATH]... [--size WxH] [--service URL]\n"
    "  --scene NAME        open this screen instead of the start screen\n"
    "  --section S         current section, 1 to 4 (default: the saved one)\n"
    "  --level N           level number to play, 1 to 30\n"
    "  --screenshot FILE   run without a window, save the last frame as PNG, exit\n"
    "  --frames N          frames of 1/60 s to run for the screenshot (default 30)\n"
    "  --tap PATH          tap the node at PATH below the screen's root; repeatable,\n"
    "                      taps are 10 frames apart and the frames follow the last\n"
    "  --size WxH          window size (default 450x800, screenshots 720x1280)\n"
    "  --service URL       ask this level service for level updates (http or https)\n";

bool parseInt(const std::string& text, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Fills `o` from the command line; false (with a message) on a bad one.
bool parseArgs(int argc, char** argv, Options& o, bool& help) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        if (i + 1 >= argc) {
            std::cerr << "tarnwell: " << arg << (arg.rfind("--", 0) == 0 ? " needs a value\n" : ": unknown argument\n");
            return false;
        }
        std::string value = argv[++i];
        bool ok = true;
        if (arg == "--scene") o.scene = value;
        else if (arg == "--section") ok = parseInt(value, 1, 4, o.section);
        else if (arg == "--level") ok = parseInt(value, 1, 30, o.level);
        else if (arg == "--screenshot") o.screenshot = value;
        else if (arg == "--frames") ok = parseInt(value, 1, 1000000, o.frames);
        else if (arg == "--tap") o.taps.push_back(value);
        else if (arg == "--service") ok = tw::LevelService::setBaseAddress(value);
        else if (arg == "--size") {
            auto x = value.find('x');
            ok = x != std::string::npos && parseInt(value.substr(0, x), 100, 8192, o.width) &&
                 parseInt(value.substr(x + 1), 100, 8192, o.height);
        } else {
            std::cerr << "tarnwell: unknown option " << arg << "\n";
            return false;
        }
        if (!ok) {
            std::cerr << "tarnwell: bad value for " << arg << ": " << value << "\n";
            return false;
        }
    }
    return true;
}


// The private data directory, without a trailing slash.
std::string findDataDir(tw::Log& log) {
    if (char* pref = SDL_GetPrefPath("tarnwell", "tarnwell")) {
        std::string dir = pref;
        SDL_free(pref);
        while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
        return dir;
    }
    log.line(std::string("no private data directory (") + SDL_GetError() + "), using the working directory");
    return ".";
}

}  // namespace

int main(int argc, char* argv[]) {
    Options o;
    bool help = false;
    if (!parseArgs(argc, argv, o, help)) {
        std::cerr << kUsage;
        return 2;
    }
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    const bool headless = !o.screenshot.empty();
    const std::string assets = tw::findAssets(TARNWELL_SOURCE_ASSETS);

    tw::FrontendOptions fo;
    fo.headless = headless;
    fo.width = o.width ? o.width : (headless ? 720 : 450);
    fo.height = o.height ? o.height : (headless ? 1280 : 800);
    fo.artDir = assets + "/art";
    fo.fontPath = tw::SdlRenderer::findFont(assets);
    tw::SdlFrontend frontend(fo);
    if (!frontend.ok()) return 1;
    frontend.scriptedTaps = o.taps;

    tw::StderrLog startLog;
    tw::ServiceOptions so;
    so.assets = assets;
    so.dataDir = findDataDir(startLog);
    // A screenshot starts from a fresh, unsaved store, so it shows the same
    // screen on every machine and never touches the player's progress; it
    // stays silent and offline, so it shows the same levels everywhere.
    so.savedStore = !headless;
    so.sound = !headless;
    so.online = !headless;
    so.random = true;
    so.browser = true;
    tw::AssembledServices assembled = tw::assembleServices(frontend, so);
    auto* shareNotice = assembled.shareNotice;

    tw::App app(std::move(assembled.services));
    tw::registerGameScenes(app);

    std::string scene = o.scene.empty() ? tw::startScene(app) : o.scene;
    if (o.section) tw::SectionState::sectionID = o.section;
    else tw::SectionState::currentSection(app.store());
    if (o.level) tw::PlayState::selectedLevel = o.level - 1;
    if (!app.scenes().has(scene)) {
        app.log().line("no screen named " + scene);
        return 2;
    }
    app.openScene(scene);

    frontend.onBack = [&app] { tw::goBack(app); };
    // The player hears where a shared picture went on the screen they are on.
    *shareNotice = [&app](const std::string& message) { tw::showToast(app, message); };

    if (headless) {
        if (!frontend.runHeadless(app, o.frames, o.screenshot)) return 1;
        app.log().line("saved " + o.screenshot);
        return 0;
    }
    frontend.run(app);
    return 0;
}
