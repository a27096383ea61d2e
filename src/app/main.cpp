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
#include "app/StartOptions.h"
#include "data/Constant.h"
#include "data/LevelSet.h"
#include "data/LevelValidation.h"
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
    tw::StartOptions start;
    std::string screenshot;
    int frames = 30;
    std::vector<std::string> taps;
    int width = 0, height = 0;  // 0: the default for the mode
    std::string service;        // the level service's base address; "": none, so none is asked
    bool reportStart = false;
    bool debug = false;         // debug lines on stderr too
    std::string dataDir;        // "": the platform's own place for the player's data
};

// Reads the command line into `o`. Empty when the game goes on; otherwise
// the status to end with, after the usage text or a one-line complaint.
std::optional<int> readOptions(int argc, char** argv, Options& o) {
    tw::CommandLine line("tarnwell", "Tarnwell, a hexagonal water puzzle.");
    line.footer("Without a display, use tools/drive to play the screens from a script.");
    const std::string start = "Where to start";
    line.add_option("--data-dir", o.dataDir,
                    "keep the progress (store.db) and downloaded levels in DIR "
                    "(default: ~/.local/share/tarnwell/tarnwell)")
        ->type_name("DIR")
        ->check(tw::accepts([](const std::string& dir) { return !dir.empty(); }, "an empty folder name"))
        ->group(start);
    o.start.addTo(line, start);
    const std::string shot = "A picture without a window";
    line.add_option("--screenshot", o.screenshot, "run without a window, save the last frame as PNG, exit")
        ->type_name("FILE")
        ->group(shot);
    line.add_option("--frames", o.frames, "frames of 1/60 s to run for the screenshot (default 30)")
        ->transform(tw::wholeNumber(1, 1000000))
        ->type_name("N")
        ->group(shot);
    line.add_option("--tap", o.taps,
                    "tap the node at PATH below the screen's root; repeatable, taps are 10 frames apart and the "
                    "frames follow the last")
        ->type_name("PATH")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group(shot);
    const std::string window = "Window and services";
    std::string size;
    line.add_option("--size", size, "window size (default 450x800, screenshots 720x1280)")
        ->check(tw::sizeText(100, 8192))
        ->type_name("WxH")
        ->group(window);
    line.add_option("--service", o.service, "ask this level service for level updates (http or https)")
        ->type_name("URL")
        ->check(tw::accepts(tw::LevelService::setBaseAddress, "not an http or https address"))
        ->group(window);
    line.add_option("--store-link", tw::GameScript::storeLink, "the store page the share text links to (default: none)")
        ->type_name("URL")
        ->group(window);
    line.add_flag("--report-start", o.reportStart,
                  "print \"first frame NS\" once the first frame is shown, NS the monotonic clock in nanoseconds "
                  "(for start-up timing)")
        ->group(window);
    line.add_flag("--debug", o.debug, "also print the debug lines that trace taps and requests")->group(window);
    if (auto status = line.read(argc, argv, std::cout, std::cerr)) return status;
    if (const auto wh = tw::sizeIn(size, 100, 8192)) {
        o.width = wh->width;
        o.height = wh->height;
    }
    return std::nullopt;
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
    if (const auto status = readOptions(argc, argv, o)) return *status;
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

    const std::string scene = o.start.apply(app);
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
