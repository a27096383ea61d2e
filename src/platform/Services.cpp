/*
 * Writes log lines to stderr, draws random integers and reads the wall clock, taking the zone
 * offset from the browser on the web.
 */
#include "platform/Services.h"

#include <cstdio>
#include <ctime>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The browser knows the player's time zone; the page's C library has no
// zone table of its own to ask.
EM_JS(int, browserUtcOffsetMinutes, (double unixMs), { return -new Date(unixMs).getTimezoneOffset(); });
#endif

namespace tw {

void StderrLog::line(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

bool MemoryLog::contains(const std::string& needle) const {
    for (auto& l : lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

int MersenneRandom::range(int lo, int hi) {
    // An empty or reversed range yields lo, since the distribution requires ordered bounds.
    if (hi <= lo) return lo;
    // The distribution includes both ends, so range(0, 3) draws 0, 1 or 2.
    return std::uniform_int_distribution<int>(lo, hi - 1)(engine_);
}

std::int64_t SystemClock::unixSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

int SystemClock::utcOffsetMinutes(std::int64_t unixSeconds) {
#ifdef __EMSCRIPTEN__
    return browserUtcOffsetMinutes(static_cast<double>(unixSeconds) * 1000.0);
#else
    const std::time_t when = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&when, &local)) return 0;
    // Seconds east of UTC become minutes: 7200 gives 120, -12600 gives -210.
    return static_cast<int>(local.tm_gmtoff / 60);
#endif
}

}  // namespace tw
