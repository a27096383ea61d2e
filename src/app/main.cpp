// The desktop game. Without arguments it opens the window on the start
// screen; --play opens a shared puzzle, the command a share gives where
// there is no web page. The other options are for the team, to open a
// given screen or to save one as a picture without a display.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/Scenes.h"
#include "board/PlayState.h"
#include "data/Constant.h"
#include "data/LevelSet.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"
#include "play/GameScript.h"
#include "screens/TermsController.h"
#include "updates/LevelUpdate.h"

#ifndef TARNWELL_SOURCE_ASSETS
#define TARNWELL_SOURCE_ASSETS ""
#endif

namespace {

struct Options {
    std::string scene;
    std::optional<std::string> play;  // a puzzle link's code
    int section = 0;  // 0: the saved one
    int level = 0;    // 1 to 30; 0: leave the selection alone
    std::string screenshot;
    int frames = 30;
    std::vector<std::string> taps;
    int width = 0, height = 0;  // 0: the default for the mode
    std::string service;        // the level service's base address; "": none, so none is asked
    bool reportStart = false;
    bool debug = false;         // debug lines on stderr too
    std::string dataDir;        // "": the platform's own place for the player's data
};

const char* kUsage =
    "Usage: tarnwell [--data-dir DIR] [--play CODE | --scene NAME] [--section S] [--level N]\n"
    "                [--screenshot FILE.png] [--frames N] [--tap PATH]... [--size WxH]\n"
    "                [--service URL] [--store-link URL] [--debug]\n"
    "  --data-dir DIR      keep the progress (store.db) and downloaded levels in DIR\n"
    "                      (default: ~/.local/share/tarnwell/tarnwell)\n"
    "  --play CODE         play the puzzle of a shared link's code (after the terms, on a\n"
    "                      first start)\n"
    "  --scene NAME        open this screen instead of the start screen\n"
    "  --section S         current section, 1 to 4 (default: the saved one)\n"
    "  --level N           level number to play, 1 to 30\n"
    "  --screenshot FILE   run without a window, save the last frame as PNG, exit\n"
    "  --frames N          frames of 1/60 s to run for the screenshot (default 30)\n"
    "  --tap PATH          tap the node at PATH below the screen's root; repeatable,\n"
    "                      taps are 10 frames apart and the frames follow the last\n"
    "  --size WxH          window size (default 450x800, screenshots 720x1280)\n"
    "  --service URL       ask this level service for level updates (http or https)\n"
    "  --store-link URL    the store page the share text links to (default: none)\n"
    "  --report-start      print \"first frame NS\" once the first frame is shown, NS\n"
    "                      the monotonic clock in nanoseconds (for start-up timing)\n"
    "  --debug             also print the debug lines that trace taps and requests\n"
    "  -h, --help          show this text\n"
    "Without a display, use tools/drive to play the screens from a script.\n";

// Fills `o` from the command line; false (with a one-line message naming
// the word at fault) on a bad one.
bool parseArgs(int argc, char** argv, Options& o, bool& help) {
    std::string section, level, frames, size, play;
    tw::CommandLine line("tarnwell");
    line.value("--play", play, "a puzzle's code");
    line.value("--scene", o.scene);
    line.value("--section", section);
    line.value("--level", level);
    line.value("--screenshot", o.screenshot);
    line.value("--frames", frames);
    line.values("--tap", o.taps);
    line.value("--service", o.service);
    line.value("--size", size);
    line.value("--data-dir", o.dataDir, "a folder");
    line.value("--store-link", tw::GameScript::storeLink, "an address");
    line.flag("--report-start", o.reportStart);
    line.flag("--debug", o.debug);
    if (!line.parse(argc, argv, std::cerr)) return false;
    help = line.helpAsked();
    if (help) return true;
    auto bad = [](const char* name, const std::string& value) {
        std::cerr << "tarnwell: bad value for " << name << ": " << value << "\n";
        return false;
    };
    auto number = [&](const char* name, const std::string& value, int lo, int hi, int& to) {
        if (!line.given(name)) return true;
        const auto n = tw::intIn(value, lo, hi);
        if (!n) return bad(name, value);
        to = *n;
        return true;
    };
    if (!number("--section", section, 1, 4, o.section) || !number("--level", level, 1, 30, o.level) ||
        !number("--frames", frames, 1, 1000000, o.frames))
        return false;
    if (line.given("--size")) {
        const auto wh = tw::sizeIn(size, 100, 8192);
        if (!wh) return bad("--size", size);
        o.width = wh->width;
        o.height = wh->height;
    }
    if (line.given("--service") && !tw::LevelService::setBaseAddress(o.service)) return bad("--service", o.service);
    if (line.given("--data-dir") && o.dataDir.empty()) return bad("--data-dir", o.dataDir);
    if (line.given("--play")) {
        if (line.given("--scene")) {
            std::cerr << "tarnwell: --play opens its own screen; leave out --scene\n";
            return false;
        }
        o.play = play;
    }
    return true;
}

// The private data directory, without a trailing slash: `chosen` when
// given (made if missing), else the platform's own place.
std::string findDataDir(const std::string& chosen, tw::Log& log) {
    if (!chosen.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(chosen, ec);
        return std::filesystem::absolute(chosen, ec).string();
    }
    if (char* pref = SDL_GetPrefPath("tarnwell", "tarnwell")) {
        std::string dir = pref;
        SDL_free(pref);
        while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
        return dir;
    }
    log.line(std::string("no private data directory (") + SDL_GetError() + "), using the working directory");
    return ".";
}

// A window needs a display. Without one, and without a video driver chosen
// on purpose, SDL may still open a window nobody can see; the player is
// better told at once.
bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options o;
    bool help = false;
    if (!parseArgs(argc, argv, o, help)) return 2;
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    const bool headless = !o.screenshot.empty();
    if (!headless && !haveDisplay()) {
        std::cerr << "no display: set DISPLAY, or use tools/drive for headless runs\n";
        return 1;
    }
    const std::string assets = tw::findAssets(TARNWELL_SOURCE_ASSETS);
    tw::StderrLog startLog;
    const std::string dataDir = findDataDir(o.dataDir, startLog);
    // The player's store is opened (on a first run, made) while SDL starts
    // and the window opens: the first screen waits for both.
    // A screenshot starts from a fresh, unsaved store, so it shows the same
    // screen on every machine and never touches the player's progress.
    std::future<std::unique_ptr<tw::Store>> store;
    if (!headless)
        store = std::async(std::launch::async, [&dataDir, &startLog]() -> std::unique_ptr<tw::Store> {
            return std::make_unique<tw::SqliteStore>(dataDir + "/store.db", startLog);
        });

    tw::FrontendOptions fo;
    fo.headless = headless;
    fo.width = o.width ? o.width : (headless ? 720 : 450);
    fo.height = o.height ? o.height : (headless ? 1280 : 800);
    fo.artDir = assets + "/art";
    fo.fontPath = tw::SdlRenderer::findFont(assets);
    tw::SdlFrontend frontend(fo);
    if (!frontend.ok()) return 1;
    frontend.scriptedTaps = o.taps;

    tw::ServiceOptions so;
    so.assets = assets;
    so.dataDir = dataDir;
    // A screenshot stays silent and offline, so it shows the same levels
    // everywhere.
    so.sound = !headless;
    so.online = !headless;
    so.random = true;
    so.browser = true;
    so.debugLog = o.debug;
    tw::AssembledServices assembled = tw::assembleServices(frontend, so, store.valid() ? store.get() : nullptr);
    auto* shareNotice = assembled.shareNotice;
    tw::SdlAudio* audio = assembled.audio;

    // The terms page ships among the assets.
    tw::TermsController::termsPage = "file://" + assets + "/" + tw::TermsController::kDefaultTermsPage;

    tw::App app(std::move(assembled.services));
    // Stars won on the levels before this set, where its fewest taps changed,
    // go before any screen reads them.
    tw::LevelSet::migrate(app.store());
    // A desktop game ends when the player says so.
    if (!headless) app.allowQuit();
    tw::registerGameScenes(app);

    std::string scene = o.scene.empty() ? tw::startScene(app, o.play) : o.scene;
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
    frontend.onFirstPresent = [&o, audio] {
        if (o.reportStart) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::cout << "first frame " << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << std::endl;
        }
        if (audio) audio->open();
    };
    frontend.onLongWait = [audio] {
        if (audio) audio->rest();
    };
    frontend.run(app);
    return 0;
}
