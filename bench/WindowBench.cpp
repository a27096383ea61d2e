// Any desktop program as the player meets it on an X display: the time from
// its launch (fork and exec) to its first window mapped, the share of a core
// it uses afterwards while nobody touches it, and its peak resident memory.
// The same yardstick for this game (an older build and this one) and for
// other puzzle programs, so their figures compare.
//
// The program is the words of TARNWELL_BENCH_COMMAND (split at spaces; no
// quoting), by default this build's game on its play screen of section 4's
// last level. TARNWELL_BENCH_IDLE_SECONDS sets the idle span (default 10).
// Needs DISPLAY, an X server without a window manager (Xvfb).

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include "ProcessStats.h"

#ifndef TARNWELL_GAME
#define TARNWELL_GAME "tarnwell"
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> command() {
    const char* given = std::getenv("TARNWELL_BENCH_COMMAND");
    std::string text = given && *given
                           ? given
                           : std::string(TARNWELL_GAME) + " --size 720x1280 --scene PlayScene --section 4 --level 30";
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

double idleSeconds() {
    const char* given = std::getenv("TARNWELL_BENCH_IDLE_SECONDS");
    const double s = given ? std::atof(given) : 10;
    return s > 0 ? s : 10;
}

using tw::bench::cpuSeconds;
using tw::bench::peakMegabytes;

void BM_LaunchToWindowThenIdle(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("needs DISPLAY (an X server, e.g. Xvfb)");
        return;
    }
    const std::vector<std::string> words = command();
    char dir[] = "/tmp/tarnwell-window-bench-XXXXXX";
    const std::string dataDir = mkdtemp(dir) ? dir : "";
    for (auto _ : state) {
        // Every new top-level window is reported: without a window manager
        // it is mapped straight onto the root.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, True);
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            // A fresh, private data folder and no sound device to wait for.
            if (!dataDir.empty()) setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::vector<char*> argv;
            for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        double mapped = -1;
        const int fd = ConnectionNumber(display);
        while (mapped < 0 && Clock::now() - start < std::chrono::seconds(20)) {
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == MapNotify && !e.xmap.override_redirect)
                    mapped = std::chrono::duration<double>(Clock::now() - start).count();
            }
            if (mapped >= 0) break;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 50);
        }
        XSelectInput(display, DefaultRootWindow(display), NoEventMask);
        if (mapped < 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            state.SkipWithError("the program showed no window");
            break;
        }
        // Past the first pictures and pop-ins, then the program alone.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double seconds = idleSeconds();
        const double before = cpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        state.counters["window_ms"] = mapped * 1000;
        state.counters["core_percent"] = (cpuSeconds(pid) - before) / seconds * 100;
        state.counters["peak_MB"] = peakMegabytes(pid);
        state.SetIterationTime(mapped);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(display);
    if (!dataDir.empty()) std::system(("rm -rf " + dataDir).c_str());
    state.SetLabel(words.empty() ? "" : words[0].substr(words[0].rfind('/') + 1));
}
// Several runs: --benchmark_repetitions=N.
BENCHMARK(BM_LaunchToWindowThenIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
