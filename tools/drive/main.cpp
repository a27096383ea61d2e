// drive: plays the game's screens without a display, from a script, for
// end-to-end tests and screenshots. Same App, same screens and the same
// drawing as the desktop game, on SDL's dummy video driver with the
// software renderer and no sound device.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Scenes.h"
#include "board/PlayState.h"
#include "data/Date.h"
#include "data/LevelSet.h"
#include "data/SectionState.h"
#include "drive/DriveScript.h"
#include "platform/App.h"
#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Store.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/DriverInput.h"
#include "platform/sdl/ImageCompare.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"
#include "updates/LevelUpdate.h"

#ifndef TARNWELL_SOURCE_ASSETS
#define TARNWELL_SOURCE_ASSETS "assets"
#endif

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "Usage: drive [--data-dir DIR] [--assets DIR] [--service URL] [--size WxH] [--scene NAME | --play CODE] SCRIPT\n"
    "  --data-dir DIR   keep the saved store in DIR/store.db (default: in memory)\n"
    "  --assets DIR     the game's assets (default: beside the program, else the source tree)\n"
    "  --service URL    ask this level service for level updates (default: offline)\n"
    "  --size WxH       the window's pixels (default 720x1280)\n"
    "  --scene NAME     open this screen instead of the start screen\n"
    "  --play CODE      start as a puzzle link of this code starts the game\n"
    "  --seed N         seed the game's random choices (default: a fresh seed each run)\n"
    "  --date YYYY-MM-DD  the player's date, held at its noon (default: the machine's clock)\n"
    "  --section S --level N   the current section (1-4) and level (1-30), e.g. with --scene PlayScene\n"
    "  -h, --help       show this text\n"
    "       drive --compare BEFORE_DIR AFTER_DIR [--tolerance N]\n"
    "  compares every PNG in BEFORE_DIR with the one of the same name in AFTER_DIR;\n"
    "  fails when a size differs or a channel by more than N/255 (default 1)\n"
    "SCRIPT commands, one a line ('#' starts a comment):\n"
    "  wait SECONDS | tap PATH | rightclick PATH | tapat X Y | tapcell N | tapfewest\n"
    "  key escape|back|left|right|backspace|ctrl+z\n"
    "  drag X1 Y1 X2 Y2 SECONDS | wheel X Y STEPS (logical units, origin at the centre, y up)\n"
    "  shot FILE.png | dump FILE.json | expect PATH active|text|sprite|rotation VALUE | expect scene NAME\n";

struct Options {
    std::string dataDir, assets, service, scene, script;
    std::optional<std::string> play;
    int width = 720, height = 1280;
    int section = 0, level = 0;  // 0: as the screens set them
    std::optional<std::uint32_t> seed;
    std::optional<tw::Date> date;
};

// Fills `o` from the command line; false (with a one-line message naming
// the word at fault) on a bad one.
bool parseArgs(int argc, char** argv, Options& o, bool& help) {
    std::string size, section, level, seed, date, play;
    std::vector<std::string> scripts;
    tw::CommandLine line("drive");
    line.value("--data-dir", o.dataDir);
    line.value("--assets", o.assets);
    line.value("--service", o.service);
    line.value("--scene", o.scene);
    line.value("--play", play, "a puzzle's code");
    line.value("--section", section);
    line.value("--level", level);
    line.value("--size", size);
    line.value("--seed", seed);
    line.value("--date", date);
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
    if (line.given("--seed")) {
        const auto n = tw::intIn(seed, 0, std::numeric_limits<int>::max());
        if (!n) return bad("--seed", seed);
        o.seed = static_cast<std::uint32_t>(*n);
    }
    if (line.given("--date")) {
        o.date = tw::parseDate(date);
        if (!o.date) return bad("--date", date);
    }
    if (line.given("--play")) {
        if (line.given("--scene")) {
            std::cerr << "drive: --play opens its own screen; leave out --scene\n";
            return false;
        }
        o.play = play;
    }
    if (scripts.size() != 1) {
        std::cerr << (scripts.empty() ? std::string("drive: which script?\n")
                                      : "drive: one script at a time (got " + scripts[0] + " and " + scripts[1] + ")\n");
        return false;
    }
    o.script = scripts[0];
    return true;
}

// The window side of the scripts: frames through the front-end's own
// step, keys and the pointer queued as the window queues them, pictures
// read back from the renderer.
class SdlHost final : public tw::drive::Host {
public:
    SdlHost(tw::SdlFrontend& frontend, tw::App& app) : frontend_(frontend), app_(app) {}
    void frame(float dt) override { frontend_.step(app_, dt); }
    bool key(const std::string& name) override { return tw::pushKey(name); }
    bool shot(const std::string& path) override { return frontend_.drawer().savePng(path); }
    void pointer(Pointer phase, float x, float y) override {
        static constexpr tw::PointerPhase kPhases[] = {tw::PointerPhase::Down, tw::PointerPhase::Move,
                                                       tw::PointerPhase::Up};
        const Point at = windowPoint(x, y);
        tw::pushPointer(kPhases[static_cast<int>(phase)], at.x, at.y);
    }
    void wheel(float x, float y, float steps) override {
        pointer(Pointer::Move, x, y);
        tw::pushWheel(static_cast<int>(std::lround(steps)));
    }

private:
    struct Point {
        int x, y;
    };
    // A logical point as the window's mouse coordinates: the hidden window
    // has as many points as its renderer has pixels.
    Point windowPoint(float x, float y) {
        const tw::Vec3 px = frontend_.drawer().letterbox().toPixel(x, y);
        return Point{static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y))};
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

// drive --compare BEFORE AFTER [--tolerance N]: 0 when every picture of
// BEFORE has a twin in AFTER within the tolerance.
int compareDirs(int argc, char** argv) {
    if (argc != 4 && !(argc == 6 && std::string(argv[4]) == "--tolerance")) {
        std::cerr << kUsage;
        return 2;
    }
    const std::optional<int> tolerance = argc == 6 ? tw::intIn(argv[5], 0, 255) : std::optional<int>(1);
    if (!tolerance) {
        std::cerr << "drive: bad value for --tolerance: " << argv[5] << "\n";
        return 2;
    }
    std::vector<fs::path> pictures;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(argv[2], ec))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end());
    if (pictures.empty()) {
        std::cerr << "drive: no pictures in " << argv[2] << "\n";
        return 1;
    }
    int failed = 0;
    for (const fs::path& before : pictures) {
        const fs::path after = fs::path(argv[3]) / before.filename();
        int x = 0, y = 0;
        const int d = tw::largestDifference(before.string(), after.string(), x, y);
        const bool ok = d >= 0 && d <= *tolerance;
        failed += ok ? 0 : 1;
        std::cout << before.filename().string() << ": "
                  << (d < 0 ? std::string("missing, unreadable or another size") : std::to_string(d) + "/255")
                  << (ok ? "" : "  DIFFERS at " + std::to_string(x) + "," + std::to_string(y)) << "\n";
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::string(argv[1]) == "--compare") return compareDirs(argc, argv);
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
    tw::useDummyDevices();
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
    so.seed = o.seed;
    // Shared pictures stay with the run, never in the user's own folder.
    so.picturesDir = dataDir;
    tw::AssembledServices assembled = tw::assembleServices(frontend, so);
    // A date of its own makes a script's daily screens the same every day.
    if (o.date) assembled.services.clock = std::make_unique<tw::FixedClock>(tw::dayNumber(*o.date) * 86400 + 12 * 3600);
    auto* shareNotice = assembled.shareNotice;

    tw::App app(std::move(assembled.services));
    // The store as the game opens it.
    tw::LevelSet::migrate(app.store());
    // As on the desktop: the menu can end the game, which ends the run.
    app.allowQuit();
    tw::registerGameScenes(app);
    frontend.onBack = [&app] { tw::goBack(app); };
    *shareNotice = [&app](const std::string& message) { tw::showToast(app, message); };
    const std::string scene = o.scene.empty() ? tw::startScene(app, o.play) : o.scene;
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
