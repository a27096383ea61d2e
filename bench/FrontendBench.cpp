// The desktop front-end's costs at the moments a player has, with the
// software renderer at 720x1280: a board's frames standing and turning, a
// level opening, a hint, the win from its tap to the dialog at rest, a
// section played at a player's pace, and the peak memory of a section
// played and won. The real program in a window (its first pixels, its
// idle CPU beside the X server's) is WindowBench's.
//
// The front-end's worker threads use the gaps between frames; on a
// player's machine of two cores, run under `taskset -c 0,1`.

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "app/Scenes.h"
#include "board/PlayState.h"
#include "board/Soil.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Files.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/DrawMath.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"
#include "play/GameScript.h"

#ifndef TARNWELL_SOURCE_ASSETS
#define TARNWELL_SOURCE_ASSETS "assets"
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

// The frames the game draws on a board with turning parts while the player
// looks at it, alone and under a dialog at rest: App::frame, the change
// detection and the drawing, presented. (The dialog's arrival is
// BM_WinningTapToDialogAtRest's.)
void BM_PlayScreenFrame(benchmark::State& state) {
    const char* dialogs[] = {nullptr, "pause", "complete"};
    const char* dialog = dialogs[state.range(0)];
    PlayScreen screen(dialog);
    const std::uint64_t drawnBefore = screen.frontend.framesDrawn();
    for (auto _ : state) screen.frontend.step(*screen.app, kFrame);
    state.counters["drawn"] = benchmark::Counter(static_cast<double>(screen.frontend.framesDrawn() - drawnBefore) /
                                                 static_cast<double>(state.iterations()));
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

// --- A player's session --------------------------------------------------

// Frames as the window loop makes them, each stepping play time by a
// display period. When paced, each also begins a period after the last on
// the wall clock, as in a window, so the front-end's threads get the gaps
// a window leaves them; otherwise they follow each other at once. A frame's
// time is its step (events, the game, drawing, presenting); the waits
// between frames are not timed.
class Session {
public:
    /// Without `headless`, in a window on the X display, drawn by the
    /// renderer the front-end picks there.
    explicit Session(bool paced = false, bool headless = true)
        : frontend(frontendOptions(headless)), app(makeApp(frontend)), paced_(paced) {}
    tw::SdlFrontend frontend;
    std::unique_ptr<tw::App> app;

    /// Paced from now on, or not.
    void pace(bool paced) {
        paced_ = paced;
        due_ = Clock::now();
    }
    /// Runs one frame and returns its milliseconds.
    double frame() {
        if (paced_) {
            due_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
            const auto now = Clock::now();
            if (due_ > now) std::this_thread::sleep_until(due_);
            else due_ = now;
        }
        const auto start = Clock::now();
        frontend.step(*app, kFrame);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (onFrame) onFrame(ms);
        return ms;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    /// Hears each frame's milliseconds.
    std::function<void(double)> onFrame;

    tw::Node* node(const std::string& path) const {
        return app->scene() ? app->scene()->root().findPath(path) : nullptr;
    }
    bool drawn(const std::string& path) const {
        const tw::Node* n = node(path);
        return n && n->isDrawn();
    }
    tw::GameScript* game() const {
        return app->scene() ? tw::findComponent<tw::GameScript>(app->scene()->root()) : nullptr;
    }
    void tapCell(int cell) { app->tapPath("board/cell" + std::to_string(cell)); }

    /// Closes what opens over a board before play, as a player does: the
    /// notice of a new rule or the tutorial. True when one was closed.
    bool dismissNotice() {
        for (const char* dialog : {"dialogs/newFunction", "dialogs/tutorial"})
            if (drawn(dialog)) return app->tapPath(std::string(dialog) + "/close");
        return false;
    }
    /// The taps of the level's fewest answer, once the play screen's own
    /// solver has it (frames run meanwhile, ten seconds of them at most);
    /// empty when it has none.
    std::vector<int> answer() {
        for (int f = 0; f < 600; ++f) {
            if (const tw::GameScript* g = game(); g && g->fewestTapsKnown()) return g->fewestAnswer();
            frame();
        }
        return {};
    }
    /// True once the completion dialog is up and has stopped growing (its
    /// shade fades in sooner).
    bool dialogAtRest() const {
        const tw::Node* dialog = node("dialogs/complete");
        return dialog && dialog->isDrawn() && dialog->tweens.empty();
    }
    /// Frames until the completion dialog is at rest, five seconds at most;
    /// true when it came to rest.
    bool untilDialogAtRest() {
        for (int f = 0; f < 300 && !dialogAtRest(); ++f) frame();
        return dialogAtRest();
    }

private:
    bool paced_;
    Clock::time_point due_ = Clock::now();
};

// Frames between a player's taps: half a second.
constexpr int kTapFrames = 30;
// Frames a tile's turn and the water after it take to settle, as quick as
// the game lets taps follow each other.
constexpr int kTurnFrames = 18;

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// Sections 1 to 4 one by one, or 0 for all four.
std::vector<int> sectionsOf(const benchmark::State& state) {
    const int s = static_cast<int>(state.range(0));
    if (s != 0) return {s};
    return {1, 2, 3, 4};
}

// Plays the open level as quick as the game lets taps follow each other:
// its notice closed, then its fewest answer but the last tap, which is
// returned (-1 when the play screen found no answer).
int playToTheWinningTap(Session& s) {
    while (s.dismissNotice()) s.frames(kTapFrames);
    const std::vector<int> taps = s.answer();
    if (taps.empty()) return -1;
    for (std::size_t i = 0; i + 1 < taps.size(); ++i) {
        s.tapCell(taps[i]);
        s.frames(kTurnFrames);
    }
    return taps.back();
}

// The same, won: true once the completion dialog is at rest.
bool win(Session& s) {
    const int last = playToTheWinningTap(s);
    if (last < 0) return false;
    s.tapCell(last);
    return s.untilDialogAtRest();
}

// The moment of a level opening: the frame that builds the play screen and
// draws it (the tap on the completion dialog's next button, or the first
// level of a section opened from the level screen), and the worst of the
// frames in the level's first second, while its tiles pop in. Every level
// of the section, played and won between the opens as fast as frames go.
void BM_LevelOpen(benchmark::State& state) {
    std::vector<double> open, firstSecond;
    for (auto _ : state) {
        Session s;
        for (int section : sectionsOf(state))
            for (int level = 1; level <= 30; ++level) {
                const auto start = Clock::now();
                if (level == 1) openLevel(*s.app, section, level);
                else s.app->tapPath("dialogs/complete/next");
                s.frame();
                open.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                double worst = 0;
                for (int f = 1; f < 60; ++f) worst = std::max(worst, s.frame());
                firstSecond.push_back(worst);
                if (!win(s)) {
                    state.SkipWithError("a level was not won by its fewest answer");
                    return;
                }
            }
    }
    state.counters["open_median_ms"] = percentile(open, 0.5);
    state.counters["open_worst_ms"] = percentile(open, 1);
    state.counters["first_second_worst_median_ms"] = percentile(firstSecond, 0.5);
    state.counters["first_second_worst_ms"] = percentile(firstSecond, 1);
    state.counters["levels"] = static_cast<double>(open.size());
}
BENCHMARK(BM_LevelOpen)->ArgName("section")->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

// The moment of a hint: every frame from the tap on the hint button until
// half a second after the hint (or the word that there is none) is on the
// board, while the solver works a slice a frame. The player has turned the
// first tile of the fewest answer twice, one turn past it, so the hint is
// searched for and not read off (levels won by that are left out). Frames
// follow each other at once; to_hint counts the frames the player waits,
// at 60 a second.
void BM_HintFrames(benchmark::State& state) {
    std::vector<double> ms, toHint;
    for (auto _ : state) {
        Session s;
        for (int section : sectionsOf(state))
            for (int level = 1; level <= 30; ++level) {
                openLevel(*s.app, section, level);
                s.frames(60);
                while (s.dismissNotice()) s.frames(kTapFrames);
                const std::vector<int> taps = s.answer();
                if (taps.empty()) continue;
                for (int k = 0; k < 2; ++k) {
                    s.tapCell(taps.front());
                    s.frames(kTurnFrames);
                }
                // A level of one tap is won by it: there is no hint to ask.
                if (tw::PlayState::isComplete) continue;
                s.app->tapPath("hud/hint");
                int frames = 0;
                auto shown = [&] { return s.drawn("marks/hint") || s.drawn("hud/noHint"); };
                for (; frames < 600 && !shown(); ++frames) ms.push_back(s.frame());
                toHint.push_back(frames);
                for (int f = 0; f < kTapFrames; ++f) ms.push_back(s.frame());
            }
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1);
    state.counters["to_hint_median_frames"] = percentile(toHint, 0.5);
    state.counters["to_hint_worst_frames"] = percentile(toHint, 1);
    state.counters["hints"] = static_cast<double>(toHint.size());
}
BENCHMARK(BM_HintFrames)->ArgName("section")->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

// The moment of a win: every frame from the winning tap (the last of the
// level's fewest answer) until the completion dialog is at rest, through
// the sprouts' bloom, the shade fading in and the dialog popping in. Each
// level of the section is played up to its winning tap as fast as frames
// go, and from that tap on at a window's pace. Counters: the worst frame
// of all wins, the median of the wins' worst frames, and the frames over
// 8 and 16 ms per win.
void BM_WinningTapToDialogAtRest(benchmark::State& state) {
    std::vector<double> worstOfWin;
    long over8 = 0, over16 = 0;
    for (auto _ : state) {
        Session s;
        for (int section : sectionsOf(state))
            for (int level = 1; level <= 30; ++level) {
                s.pace(false);
                openLevel(*s.app, section, level);
                s.frames(30);
                const int last = playToTheWinningTap(s);
                if (last < 0) continue;
                s.pace(true);
                double worst = 0;
                s.onFrame = [&](double ms) {
                    worst = std::max(worst, ms);
                    over8 += ms > 8;
                    over16 += ms > 16;
                };
                s.tapCell(last);
                const bool won = s.untilDialogAtRest();
                s.onFrame = nullptr;
                if (!won) {
                    state.SkipWithError("a level was not won by its fewest answer");
                    return;
                }
                worstOfWin.push_back(worst);
            }
    }
    const double wins = static_cast<double>(std::max<std::size_t>(worstOfWin.size(), 1));
    state.counters["worst_ms"] = percentile(worstOfWin, 1);
    state.counters["win_worst_median_ms"] = percentile(worstOfWin, 0.5);
    state.counters["over_8ms_per_win"] = static_cast<double>(over8) / wins;
    state.counters["over_16ms_per_win"] = static_cast<double>(over16) / wins;
    state.counters["wins"] = static_cast<double>(worstOfWin.size());
}
BENCHMARK(BM_WinningTapToDialogAtRest)->ArgName("section")->DenseRange(1, 4)->Unit(benchmark::kSecond)->Iterations(1);

// Plays a level from its open to the completion dialog at rest at a
// player's pace: its notice closed, a tap every half second along its
// fewest answer (waiting on the first until the play screen knows it).
// False when the level was not won.
bool playAtAPlayersPace(Session& s) {
    s.frames(kTapFrames);
    while (s.dismissNotice()) s.frames(kTapFrames);
    const std::vector<int> taps = s.answer();
    for (int cell : taps) {
        s.tapCell(cell);
        s.frames(kTapFrames);
    }
    return !taps.empty() && s.untilDialogAtRest();
}

// The frames of a section played at a player's pace in a window's rhythm,
// wins included: each level played as above, its completion dialog looked
// at for half a second and its next button tapped. Counters: the frames'
// median, 99th percentile and worst; past each level's first second (its
// opening and pop-ins), the 99th percentile and the frames over 16 ms per
// 10 levels played and won. Arguments: the
// section, and 1 to play in a window on the X display (run under
// xvfb-run), where each frame's present goes to the X server, or 0 for a
// hidden one on SDL's dummy driver.
void BM_FramesAtAPlayersPace(benchmark::State& state) {
    const bool window = state.range(1) == 1;
    if (window && !std::getenv("DISPLAY")) {
        state.SkipWithError("needs DISPLAY (an X server, e.g. xvfb-run)");
        return;
    }
    std::vector<double> ms, playing;
    long late = 0;
    int won = 0;
    for (auto _ : state) {
        // The window's own video driver, for this session only.
        if (window) unsetenv("SDL_VIDEODRIVER");
        Session s(true, !window);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        int sinceOpen = 0;
        s.onFrame = [&](double t) {
            ms.push_back(t);
            if (++sinceOpen <= 60) return;
            playing.push_back(t);
            late += t > 16;
        };
        for (int section : sectionsOf(state))
            for (int level = 1; level <= 30; ++level) {
                if (level == 1) openLevel(*s.app, section, level);
                else s.app->tapPath("dialogs/complete/next");
                sinceOpen = 0;
                if (!playAtAPlayersPace(s)) {
                    state.SkipWithError("a level was not won by its fewest answer");
                    return;
                }
                ++won;
                s.frames(kTapFrames);
            }
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = percentile(ms, 1);
    state.counters["after_first_second_p99_ms"] = percentile(playing, 0.99);
    state.counters["over_16ms_per_10_levels"] = static_cast<double>(late) * 10 / std::max(won, 1);
    state.counters["frames"] = static_cast<double>(ms.size());
}
BENCHMARK(BM_FramesAtAPlayersPace)
    ->ArgNames({"section", "window"})
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// --- Peak memory -----------------------------------------------------------

// The moment memory peaks: a whole section played and won level by level,
// each level's fewest answer tapped as quick as the game lets taps follow,
// its completion dialog at rest, then its next button. Section 4, the
// fullest boards. Runs in a fresh copy of this program, so nothing of the
// other benchmarks counts. Argument: 1 for the default renderer on the X
// display.
constexpr const char* kSectionSession = "--play-section";

int playSection(bool defaultRenderer) {
    Session s(false, !defaultRenderer);
    if (!s.frontend.ok()) return 1;
    for (int level = 1; level <= 30; ++level) {
        if (level == 1) openLevel(*s.app, 4, level);
        else s.app->tapPath("dialogs/complete/next");
        s.frames(30);
        if (!win(s)) return 1;
    }
    return 0;
}

// Whether a case needs an X display (the default renderer) that is missing.
bool skipWithoutDisplay(benchmark::State& state, bool defaultRenderer) {
    if (!defaultRenderer || std::getenv("DISPLAY")) return false;
    state.SkipWithError("needs DISPLAY (an X server, e.g. Xvfb) for the default renderer");
    return true;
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
