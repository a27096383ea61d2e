// The desktop front-end's costs as the player meets them, with the software
// renderer at 720x1280: frames through App::frame and the front-end's change
// detection (with and without a tile's turn), the fingerprint behind that
// detection, start-up of the real program to its first frame, its idle CPU,
// and peak memory over a section.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "ProcessStats.h"
#include "app/Scenes.h"
#include "board/PlayState.h"
#include "board/Soil.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Files.h"
#include "platform/sdl/DrawMath.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"

#ifndef TARNWELL_SOURCE_ASSETS
#define TARNWELL_SOURCE_ASSETS "assets"
#endif
#ifndef TARNWELL_GAME
#define TARNWELL_GAME "tarnwell"
#endif

namespace {

const std::string kAssets = TARNWELL_SOURCE_ASSETS;
// A display period at 60 Hz, as the window loop steps play time.
constexpr double kFrame = 1.0 / 60.0;
using Clock = std::chrono::steady_clock;

tw::FrontendOptions frontendOptions(bool headless) {
    tw::FrontendOptions fo;
    fo.headless = headless;
    fo.width = 720;
    fo.height = 1280;
    fo.artDir = kAssets + "/art";
    fo.fontPath = tw::SdlRenderer::findFont(kAssets);
    return fo;
}

std::unique_ptr<tw::App> makeApp(tw::SdlFrontend& frontend) {
    tw::ServiceOptions so;
    so.assets = kAssets;
    so.dataDir = "/tmp";
    so.quietLog = true;
    auto app = std::make_unique<tw::App>(tw::assembleServices(frontend, so).services);
    tw::registerGameScenes(*app);
    return app;
}

void openLevel(tw::App& app, int section, int level) {
    tw::SectionState::sectionID = section;
    tw::PlayState::selectedLevel = level - 1;
    app.openScene("PlayScene");
}

// Section 4's last level: one of the fullest boards, its fans turning.
struct PlayScreen {
    tw::SdlFrontend frontend{frontendOptions(true)};
    std::unique_ptr<tw::App> app = makeApp(frontend);
    explicit PlayScreen(const char* dialog) {
        openLevel(*app, 4, 30);
        run(1.0);
        if (dialog && std::string(dialog) == "pause") app->tapPath("hud/pause");
        // The completion dialog as a won level shows it, over the same board.
        if (dialog && std::string(dialog) == "complete") app->scene()->root().findPath("dialogs/complete")->setShown(true);
        run(1.0);
    }
    void run(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) frontend.step(*app, kFrame);
    }
};

// The frames the game draws on a board with turning parts, alone and under
// a dialog: App::frame, the change detection and the drawing, presented.
void BM_PlayScreenFrame(benchmark::State& state) {
    const char* dialogs[] = {nullptr, "pause", "complete"};
    const char* dialog = dialogs[state.range(0)];
    PlayScreen screen(dialog);
    const std::uint64_t drawnBefore = screen.frontend.framesDrawn();
    for (auto _ : state) screen.frontend.step(*screen.app, kFrame);
    state.counters["drawn"] = benchmark::Counter(static_cast<double>(screen.frontend.framesDrawn() - drawnBefore) /
                                                 static_cast<double>(state.iterations()));
    // The pixels kept of parts that change every frame, at their fullest.
    state.counters["kept_MB"] = static_cast<double>(screen.frontend.drawer().keptMostBytes()) / (1 << 20);
    state.SetLabel(dialog ? dialog : "no dialog");
}
BENCHMARK(BM_PlayScreenFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// A whole frame, the game's step and the drawing, as the window loop runs
// it: with argument 1 while a tile's picture turns (the tile is tapped
// again whenever its turn has ended, the limits topped up so the taps never
// run out), with 0 the same board standing still but for its spinning
// pumps, purifiers and fans, for comparison.
void BM_PlayScreenLiveFrame(benchmark::State& state) {
    const bool turning = state.range(0) != 0;
    PlayScreen screen(nullptr);
    tw::Node& board = *screen.app->scene()->root().find("board");
    tw::Node* tile = nullptr;
    for (auto& cell : board.children()) {
        const auto* soil = cell->getComponent<tw::Soil>();
        if (cell->isShown() && soil && (soil->soilID != 0 || soil->isEnd)) {
            tile = cell.get();
            break;
        }
    }
    if (!tile) {
        state.SkipWithError("no tile to turn");
        return;
    }
    long turns = 0;
    for (auto _ : state) {
        if (turning && tile->tweens.empty()) {
            tw::PlayState::rotateCount = 1000;
            tw::PlayState::timeRequire = 1000;
            screen.app->tapPath("board/" + tile->name());
            ++turns;
        }
        screen.frontend.step(*screen.app, kFrame);
    }
    state.counters["turns"] = static_cast<double>(turns);
}
BENCHMARK(BM_PlayScreenLiveFrame)
    ->ArgName("turning")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Every shipped level played a little: opened, a second of frames, then a
// few tiles turned. Reports the frame times' median, 99th percentile and
// worst over all frames, and the 99th percentile of the frames while
// playing (play_p99_ms): those after the first half second of a level,
// whose own first frames rasterise its pictures and pop its tiles in.
// The frames follow each other at once, unless `think` is given: then the
// player looks at the board that long before each tap (twice as long
// before the first one of a level), as the renderer's worker threads see
// it. The pauses are not frames and are not timed.
void framesOverAllLevels(benchmark::State& state, std::chrono::milliseconds think, bool warms = true) {
    std::vector<double> ms, playing;
    long made = 0;
    for (auto _ : state) {
        tw::SdlFrontend frontend(frontendOptions(true));
        frontend.drawer().setWarmsAhead(warms);
        auto app = makeApp(frontend);
        int sinceOpen = 0;
        auto timed = [&] {
            const std::uint64_t drawn = frontend.framesDrawn();
            const auto start = Clock::now();
            frontend.step(*app, kFrame);
            const double t = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            ms.push_back(t);
            if (++sinceOpen > 30) {
                playing.push_back(t);
                if (frontend.framesDrawn() != drawn) made += frontend.drawer().picturesMadeInFrame();
            }
        };
        for (int section = 1; section <= 4; ++section)
            for (int level = 1; level <= 30; ++level) {
                openLevel(*app, section, level);
                sinceOpen = 0;
                for (int f = 0; f < 60; ++f) timed();
                std::this_thread::sleep_for(think);
                for (int cell : {16, 11, 18, 23}) {
                    std::this_thread::sleep_for(think);
                    app->tapPath("board/cell" + std::to_string(cell));
                    for (int f = 0; f < 8; ++f) timed();
                }
            }
    }
    auto at = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
    };
    state.counters["p50_ms"] = at(ms, 0.5);
    state.counters["p99_ms"] = at(ms, 0.99);
    state.counters["max_ms"] = ms.back();
    state.counters["frames"] = static_cast<double>(ms.size());
    state.counters["play_p99_ms"] = at(playing, 0.99);
    // Pictures the frames while playing rasterised or baked themselves.
    state.counters["play_made"] = static_cast<double>(made);
}
void BM_FramesOverAllLevels(benchmark::State& state) { framesOverAllLevels(state, std::chrono::milliseconds(0)); }
BENCHMARK(BM_FramesOverAllLevels)->Unit(benchmark::kSecond)->Iterations(1);
// The same at a quick player's pace, a tenth of a second before each tap,
// with the still screen's pictures warmed ahead (1) or not (0).
void BM_FramesAtAPlayersPace(benchmark::State& state) {
    framesOverAllLevels(state, std::chrono::milliseconds(100), state.range(0) != 0);
}
BENCHMARK(BM_FramesAtAPlayersPace)->ArgName("warming")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_PlayScreenFingerprint(benchmark::State& state) {
    PlayScreen screen(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(tw::drawnTreeHash(screen.app->scene()->root()));
}
BENCHMARK(BM_PlayScreenFingerprint)->Unit(benchmark::kMicrosecond);

// --- The real program, launched as a player would -------------------------

// Whether a case needs an X display (the default renderer) that is missing.
bool skipWithoutDisplay(benchmark::State& state, bool defaultRenderer) {
    if (!defaultRenderer || std::getenv("DISPLAY")) return false;
    state.SkipWithError("needs DISPLAY (an X server, e.g. Xvfb) for the default renderer");
    return true;
}

// A running copy of the game with its standard output on a pipe, in a data
// directory of its own so that the player's store is never touched.
class Game {
public:
    Game(const std::vector<std::string>& args, bool defaultRenderer) {
        char dir[] = "/tmp/tarnwell-bench-XXXXXX";
        if (mkdtemp(dir)) dataDir_ = dir;
        int fds[2];
        if (pipe(fds) != 0) return;
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            close(fds[0]);
            setenv("XDG_DATA_HOME", dataDir_.c_str(), 1);
            // No sound device to wait for; the software renderer without a display.
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (defaultRenderer) unsetenv("SDL_VIDEODRIVER");
            std::vector<char*> argv{const_cast<char*>(TARNWELL_GAME)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TARNWELL_GAME, argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~Game() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_) fclose(out_);
        if (!dataDir_.empty()) std::system(("rm -rf " + dataDir_).c_str());
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    /// Seconds from the fork to the first frame on screen; negative when the
    /// game never said.
    double firstFrame() {
        char line[256];
        while (out_ && fgets(line, sizeof line, out_)) {
            long long ns = 0;
            if (std::sscanf(line, "first frame %lld", &ns) == 1)
                return std::chrono::duration<double>(std::chrono::nanoseconds(ns) - started_.time_since_epoch()).count();
        }
        return -1;
    }
    /// User and system CPU seconds the game has used so far.
    double cpuSeconds() const { return tw::bench::cpuSeconds(pid_); }
    /// The game's peak resident memory so far, in megabytes.
    double peakMegabytes() const { return tw::bench::peakMegabytes(pid_); }

private:
    std::string dataDir_;
    Clock::time_point started_;
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

// From the launch of the real program (fork and exec) to its first frame
// presented, on the start screen of a fresh install. Argument: 1 for the
// default renderer on the X display, 0 for the software renderer.
void BM_StartUpToFirstPresent(benchmark::State& state) {
    const bool defaultRenderer = state.range(0) == 1;
    if (skipWithoutDisplay(state, defaultRenderer)) return;
    for (auto _ : state) {
        Game game({"--report-start", "--size", "720x1280"}, defaultRenderer);
        const double seconds = game.firstFrame();
        if (seconds < 0) {
            state.SkipWithError("the game did not report its first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(defaultRenderer ? "default renderer" : "software");
}
BENCHMARK(BM_StartUpToFirstPresent)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(7)->ReportAggregatesOnly(true);

// The share of a core the real program uses over 10 s while the player
// looks at a screen: the play screen of section 4's last level with its fans
// turning (0), or the main menu standing still (1). Software renderer.
void BM_IdleShareOfCore(benchmark::State& state) {
    const bool menu = state.range(0) == 1;
    constexpr double kSeconds = 10;
    for (auto _ : state) {
        std::vector<std::string> args{"--report-start", "--size", "720x1280"};
        if (!menu) args.insert(args.end(), {"--scene", "PlayScene", "--section", "4", "--level", "30"});
        Game game(args, false);
        if (game.firstFrame() < 0) {
            state.SkipWithError("the game did not report its first frame");
            return;
        }
        // Past the pop-ins and the first pictures.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double before = game.cpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        state.counters["core_percent"] = (game.cpuSeconds() - before) / kSeconds * 100;
        state.counters["peak_MB"] = game.peakMegabytes();
        state.SetIterationTime(kSeconds);
    }
    state.SetLabel(menu ? "menu" : "play screen, fans turning");
}
BENCHMARK(BM_IdleShareOfCore)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// Peak resident memory of a process that plays a whole section: each of
// section 4's 30 levels opened, a second of frames, its pause dialog. Runs
// in a fresh copy of this program, so nothing of the other benchmarks
// counts. Argument: 1 for the default renderer on the X display.
constexpr const char* kSectionSession = "--play-section";

int playSection(bool defaultRenderer) {
    tw::SdlFrontend frontend(frontendOptions(!defaultRenderer));
    if (!frontend.ok()) return 1;
    auto app = makeApp(frontend);
    for (int level = 1; level <= 30; ++level) {
        openLevel(*app, 4, level);
        for (int f = 0; f < 60; ++f) frontend.step(*app, kFrame);
        app->tapPath("hud/pause");
        for (int f = 0; f < 30; ++f) frontend.step(*app, kFrame);
    }
    return 0;
}

void BM_SectionPeakMemory(benchmark::State& state) {
    const bool defaultRenderer = state.range(0) == 1;
    if (skipWithoutDisplay(state, defaultRenderer)) return;
    for (auto _ : state) {
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            if (defaultRenderer) unsetenv("SDL_VIDEODRIVER");
            execl("/proc/self/exe", "tarnwell_frontend_bench", kSectionSession, defaultRenderer ? "1" : "0", nullptr);
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the section session failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    }
    state.SetLabel(defaultRenderer ? "default renderer" : "software");
}
BENCHMARK(BM_SectionPeakMemory)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == kSectionSession) return playSection(std::string(argv[2]) == "1");
    // No display needed: the software renderer on SDL's dummy driver, for
    // this process and the games it launches; the default-renderer cases
    // take the X display instead.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
