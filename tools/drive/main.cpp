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
#include "app/StartOptions.h"
#include "data/Date.h"
#include "data/LevelSet.h"
#include "data/LevelValidation.h"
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
// Used when the build does not define the path. It is relative, so it then depends on the
// directory drive is started from.
#define TARNWELL_SOURCE_ASSETS "assets"
#endif

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string dataDir, assets, service, script;
    tw::StartOptions start;
    int width = 720, height = 1280;
    std::optional<std::uint32_t> seed;
    std::optional<tw::Date> date;
    std::vector<std::string> compare;  // BEFORE_DIR AFTER_DIR, or none
    int tolerance = 1;
};

// Reads the command line into `o`. Empty when the run goes on; otherwise
// the status to end with, after the usage text or a one-line complaint.
std::optional<int> readOptions(int argc, char** argv, Options& o) {
    tw::CommandLine line("drive", "Plays the game's screens without a display, from a script.");
    line.footer(
        "SCRIPT commands, one a line ('#' starts a comment):\n"
        "  wait SECONDS | tap PATH | rightclick PATH | tapat X Y | tapcell N | tapfewest\n"
        "  key [ctrl+][shift+]NAME   (SDL's key names: escape, left, space, tab, q; or back)\n"
        "  drag X1 Y1 X2 Y2 SECONDS | wheel X Y STEPS (logical units, origin at the centre, y up)\n"
        "  shot FILE.png | dump FILE.json | expect PATH active|text|sprite|rotation VALUE | expect scene NAME");
    // A run plays a script or compares two folders of pictures.
    CLI::Option_group* what = line.add_option_group("What to do");
    what->add_option("SCRIPT", o.script, "the script to play")->type_name("");
    CLI::Option* compare =
        what->add_option("--compare", o.compare,
                         "compare every PNG in BEFORE_DIR with the one of the same name in AFTER_DIR; fails when a "
                         "size differs or a channel by more than the tolerance")
            ->type_name("BEFORE_DIR AFTER_DIR")
            ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
            ->expected(2);
    what->require_option(1);
    line.add_option("--tolerance", o.tolerance, "the largest difference --compare allows, in 255ths (default 1)")
        ->transform(tw::wholeNumber(0, 255))
        ->type_name("N")
        ->needs(compare);

    const std::string game = "The game";
    line.add_option("--data-dir", o.dataDir, "keep the saved store in DIR/store.db (default: in memory)")
        ->type_name("DIR")
        ->group(game);
    line.add_option("--assets", o.assets, "the game's assets (default: beside the program, else the source tree)")
        ->type_name("DIR")
        ->group(game);
    line.add_option("--service", o.service, "ask this level service for level updates (default: offline)")
        ->type_name("URL")
        ->check(tw::accepts(tw::LevelService::setBaseAddress, "not an http or https address"))
        ->group(game);
    std::string size;
    line.add_option("--size", size, "the window's pixels (default 720x1280)")
        ->check(tw::sizeText(64, 8192))
        ->type_name("WxH")
        ->group(game);
    o.start.addTo(line, game);
    line.add_option("--seed", o.seed, "seed the game's random choices (default: a fresh seed each run)")
        ->transform(tw::wholeNumber(0, std::numeric_limits<int>::max()))
        ->type_name("N")
        ->group(game);
    std::string date;
    line.add_option("--date", date, "the player's date, held at its noon (default: the machine's clock)")
        ->check(tw::accepts([](const std::string& text) { return tw::parseDate(text).has_value(); }, "not a date"))
        ->type_name("YYYY-MM-DD")
        ->group(game);
    if (auto status = line.read(argc, argv, std::cout, std::cerr)) return status;
    if (const auto wh = tw::sizeIn(size, 64, 8192)) {
        o.width = wh->width;
        o.height = wh->height;
    }
    o.date = tw::parseDate(date);
    return std::nullopt;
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
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer. On failure `path` stays empty, and the destructor then removes nothing.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // With an error code, a file that cannot be removed does not throw out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// drive --compare BEFORE AFTER [--tolerance N]: 0 when every picture of
// BEFORE has a twin in AFTER within the tolerance.
int compareDirs(const fs::path& beforeDir, const fs::path& afterDir, int tolerance) {
    std::vector<fs::path> pictures;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(beforeDir, ec))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end());
    if (pictures.empty()) {
        std::cerr << "drive: no pictures in " << beforeDir.string() << "\n";
        return 1;
    }
    int failed = 0;
    for (const fs::path& before : pictures) {
        const fs::path after = afterDir / before.filename();
        int x = 0, y = 0;
        const int d = tw::largestDifference(before.string(), after.string(), x, y);
        const bool ok = d >= 0 && d <= tolerance;
        failed += ok ? 0 : 1;
        std::cout << before.filename().string() << ": "
                  << (d < 0 ? std::string("missing, unreadable or another size") : std::to_string(d) + "/255")
                  << (ok ? "" : "  DIFFERS at " + std::to_string(x) + "," + std::to_string(y)) << "\n";
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options o;
    if (const auto status = readOptions(argc, argv, o)) return *status;
    if (!o.compare.empty()) return compareDirs(o.compare[0], o.compare[1], o.tolerance);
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
    // Shared pictures and exported levels stay with the run, never in the
    // user's own folders.
    so.picturesDir = dataDir;
    so.documentsDir = dataDir;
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
    const std::string scene = o.start.apply(app);
    if (!app.scenes().has(scene)) {
        std::cerr << "drive: no screen named " << scene << "\n";
        return 2;
    }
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
