// The daily level as the game makes it when the player asks for it: 60
// days in a row from a Monday, each timed on its own, reported as the
// median and the worst (goal: 300 ms from the button to the board, of
// which the generator takes nearly all), with the worst of each weekday
// and the local-fix loss rate the week climbs through.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "design/Daily.h"

namespace {

const char* const kWeekdays[7] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

void BM_DailyLevel(benchmark::State& state) {
    std::vector<double> ms;
    double worstByDay[7] = {};
    int lossByDay[7] = {}, countByDay[7] = {};
    int failed = 0;
    for (auto _ : state) {
        ms.clear();
        failed = 0;
        tw::Date date = *tw::parseDate("2027-01-04");
        for (int k = 0; k < 60; ++k, date = tw::nextDay(date)) {
            const auto start = std::chrono::steady_clock::now();
            const auto made = tw::design::dailyLevel(date);
            const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ms.push_back(t);
            const int w = tw::weekday(date);
            worstByDay[w] = std::max(worstByDay[w], t);
            if (!made) {
                ++failed;
                continue;
            }
            lossByDay[w] += made->grade.lossPercent();
            ++countByDay[w];
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["failed"] = failed;
    for (int w = 0; w < 7; ++w) {
        state.counters[std::string(kWeekdays[w]) + "_worst_ms"] = worstByDay[w];
        if (countByDay[w] > 0) state.counters[std::string(kWeekdays[w]) + "_loss"] = lossByDay[w] / countByDay[w];
    }
}
BENCHMARK(BM_DailyLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
