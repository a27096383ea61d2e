// Desktop programs as the player meets them on an X display, by one
// yardstick for this game and for a peer puzzle program: the time from the
// launch (fork and exec) to the first pixels of its window on screen, and
// the share of a core that it and the X server use while nobody touches it.
//
// The bench starts an X server of its own (Xvfb, no window manager, a black
// root), so the server's CPU is known and no player's display is touched.
// TARNWELL_BENCH_COMMAND replaces this build's game (words split at spaces,
// no quoting); TARNWELL_BENCH_BEFORE adds an older build's game, measured
// in the same rounds for a ratio; TARNWELL_BENCH_PEER replaces the peer,
// sgt-puzzles' Net on a 5x7 grid (its first word a path; a peer not
// installed is left out). TARNWELL_BENCH_ROUNDS sets the launches
// per program (default 7), TARNWELL_BENCH_IDLE_SECONDS the idle span
// (default 10).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include "ProcessStats.h"

#ifndef TARNWELL_GAME
#define TARNWELL_GAME "tarnwell"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Words = std::vector<std::string>;

Words split(const std::string& text) {
    Words words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string fromEnv(const char* name, const std::string& otherwise) {
    const char* given = std::getenv(name);
    return given && *given ? given : otherwise;
}

double numberFromEnv(const char* name, double otherwise) {
    const double n = std::atof(fromEnv(name, "0").c_str());
    return n > 0 ? n : otherwise;
}

// This build's game on a screen, at the phone-like size of the goals.
Words game(const std::string& screen) {
    return split(fromEnv("TARNWELL_BENCH_COMMAND", std::string(TARNWELL_GAME) + " --size 720x1280" + screen));
}

// The same screen of an older build, when one is given.
Words before(const std::string& screen) {
    const std::string b = fromEnv("TARNWELL_BENCH_BEFORE", "");
    return b.empty() ? Words{} : split(b + " --size 720x1280" + screen);
}

Words peer() { return split(fromEnv("TARNWELL_BENCH_PEER", "/usr/games/sgt-net 5x7")); }

// The play screen of section 4's last level: one of the fullest boards,
// its fans turning.
const std::string kPlayScreen = " --scene PlayScene --section 4 --level 30";

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

pid_t launch(const Words& words, const std::string& dataDir) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A fresh, private data folder and no sound device to wait for.
        if (!dataDir.empty()) setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// An X server of the bench's own, up for as long as the object lives.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x1400x24", "-br", "-nolisten",
                   "tcp", "-noreset", nullptr);
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
        display_ = XOpenDisplay(name_.c_str());
    }
    ~XServer() {
        if (display_) XCloseDisplay(display_);
        stop(pid_);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    Display* display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// A window may go before it is looked at; the bench then sees no pixels.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Whether the window shows anything drawn: a window not yet drawn is its
// flat background or the black root, and no screen of a game is one flat
// colour. Nine rows across the window are read, which costs the X server
// far less than the whole window every poll.
bool showsPixels(Display* display, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return false;
    constexpr int kRows = 9;
    bool seen = false, drawn = false;
    unsigned long first = 0;
    for (int k = 0; k < kRows && !drawn; ++k) {
        XImage* row = XGetImage(display, window, 0, a.height * (2 * k + 1) / (2 * kRows),
                                static_cast<unsigned>(a.width), 1, AllPlanes, ZPixmap);
        if (!row) return false;
        for (int x = 0; x < a.width && !drawn; ++x) {
            const unsigned long pixel = XGetPixel(row, x, 0);
            if (!seen) first = pixel;
            seen = true;
            drawn = pixel != first;
        }
        XDestroyImage(row);
    }
    return drawn;
}

// A launched program and when it first showed pixels.
struct Launched {
    pid_t pid = -1;
    double firstPixels = -1;  // seconds from the fork; negative: none in 20 s
};

// Launches the program and waits for the first pixels of its first
// top-level window (without a window manager, mapped straight onto the
// root), polling the window's contents every 2 ms.
Launched launchAndWatch(Display* display, const Words& words, const std::string& dataDir) {
    Launched run;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const auto start = Clock::now();
    run.pid = launch(words, dataDir);
    Window window = 0;
    while (run.firstPixels < 0 && Clock::now() - start < std::chrono::seconds(20)) {
        while (!window && XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect) window = e.xmap.window;
        }
        if (window && showsPixels(display, window))
            run.firstPixels = std::chrono::duration<double>(Clock::now() - start).count();
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);
    return run;
}

// A fresh data folder for each launch, so each is a first start.
class DataDir {
public:
    DataDir() {
        char dir[] = "/tmp/tarnwell-window-bench-XXXXXX";
        if (mkdtemp(dir)) path_ = dir;
    }
    ~DataDir() {
        if (!path_.empty()) std::system(("rm -rf " + path_).c_str());
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The moment the player sees the program: from its launch to the first
// pixels of its window, for the game, for the peer (sgt-puzzles' Net, 5x7)
// and for an older build if given, launched in turns round after round so
// that the machine's load falls on all alike. Argument: 0 for the game's
// start screen as a first start shows it, 1 for the play screen of section
// 4's last level. Counters: each program's median in milliseconds and the
// game's ratio to the peer and to the older build.
void BM_FirstPixels(benchmark::State& state) {
    XServer x;
    if (!x.display()) {
        state.SkipWithError("needs Xvfb (the xvfb package)");
        return;
    }
    XSetErrorHandler(ignoreXErrors);
    const std::string screen = state.range(0) == 1 ? kPlayScreen : "";
    std::vector<Words> programs{game(screen), peer()};
    if (!before(screen).empty()) programs.push_back(before(screen));
    if (access(programs[1][0].c_str(), X_OK) != 0) programs.erase(programs.begin() + 1);
    const int rounds = static_cast<int>(numberFromEnv("TARNWELL_BENCH_ROUNDS", 7));
    std::vector<std::vector<double>> ms(programs.size());
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r)
            for (std::size_t p = 0; p < programs.size(); ++p) {
                DataDir data;
                const Launched run = launchAndWatch(x.display(), programs[p], data.path());
                stop(run.pid);
                if (run.firstPixels < 0) {
                    state.SkipWithError(("a program showed no pixels: " + programs[p][0]).c_str());
                    return;
                }
                ms[p].push_back(run.firstPixels * 1000);
            }
        state.SetIterationTime(median(ms[0]) / 1000);
    }
    const double own = median(ms[0]);
    state.counters["game_ms"] = own;
    for (std::size_t p = 1; p < programs.size(); ++p) {
        const bool isPeer = programs[p] == peer();
        state.counters[isPeer ? "peer_ms" : "before_ms"] = median(ms[p]);
        state.counters[isPeer ? "ratio_to_peer" : "ratio_to_before"] = own / median(ms[p]);
    }
    state.SetLabel(programs.size() > 1 && programs[1] == peer() ? "against " + programs[1][0] : "no peer installed");
}
BENCHMARK(BM_FirstPixels)
    ->ArgName("play")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The moment the player looks at a board and does nothing: the share of a
// core the game and the X server use over the idle span, the play screen of
// section 4's last level with its fans turning, from two seconds after its
// first pixels (past the pop-ins and the first pictures). With the game's
// peak resident memory by then.
void BM_IdleWithXServer(benchmark::State& state) {
    XServer x;
    if (!x.display()) {
        state.SkipWithError("needs Xvfb (the xvfb package)");
        return;
    }
    XSetErrorHandler(ignoreXErrors);
    const double seconds = numberFromEnv("TARNWELL_BENCH_IDLE_SECONDS", 10);
    for (auto _ : state) {
        DataDir data;
        const Launched run = launchAndWatch(x.display(), game(kPlayScreen), data.path());
        if (run.firstPixels < 0) {
            stop(run.pid);
            state.SkipWithError("the game showed no pixels");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double game0 = tw::bench::cpuSeconds(run.pid), x0 = tw::bench::cpuSeconds(x.pid());
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double gameShare = (tw::bench::cpuSeconds(run.pid) - game0) / seconds * 100;
        const double xShare = (tw::bench::cpuSeconds(x.pid()) - x0) / seconds * 100;
        state.counters["game_core_percent"] = gameShare;
        state.counters["x_core_percent"] = xShare;
        state.counters["together_core_percent"] = gameShare + xShare;
        state.counters["peak_MB"] = tw::bench::peakMegabytes(run.pid);
        state.SetIterationTime(seconds);
        stop(run.pid);
    }
}
// Several runs: --benchmark_repetitions=N.
BENCHMARK(BM_IdleWithXServer)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
