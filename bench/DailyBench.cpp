// The daily level as the game makes it when the player asks for it: 400
// days in a row from a Monday, each timed on its own, reported as the
// median and the worst, overall and for each weekday (goal: 150 ms on
// every date natively, so that the web page, about three times slower,
// shows the board within 500 ms), with the local-fix loss rate the week
// climbs through.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "design/Daily.h"

namespace {

const char* const kWeekdays[7] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr int kDays = 400;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_DailyLevel(benchmark::State& state) {
    std::vector<double> ms, byDay[7];
    int lossByDay[7], countByDay[7];
    int failed = 0;
    for (auto _ : state) {
        ms.clear();
        for (auto& d : byDay) d.clear();
        std::fill(lossByDay, lossByDay + 7, 0);
        std::fill(countByDay, countByDay + 7, 0);
        failed = 0;
        tw::Date date = *tw::parseDate("2027-01-04");
        for (int k = 0; k < kDays; ++k, date = tw::nextDay(date)) {
            const auto start = std::chrono::steady_clock::now();
            const auto made = tw::design::dailyLevel(date);
            const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const int w = tw::weekday(date);
            ms.push_back(t);
            byDay[w].push_back(t);
            if (!made) {
                ++failed;
                continue;
            }
            lossByDay[w] += made->grade.lossPercent();
            ++countByDay[w];
        }
    }
    state.counters["median_ms"] = median(ms);
    state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["failed"] = failed;
    for (int w = 0; w < 7; ++w) {
        const std::string day = kWeekdays[w];
        state.counters[day + "_median_ms"] = median(byDay[w]);
        state.counters[day + "_worst_ms"] = *std::max_element(byDay[w].begin(), byDay[w].end());
        if (countByDay[w] > 0) state.counters[day + "_loss"] = lossByDay[w] / countByDay[w];
    }
}
BENCHMARK(BM_DailyLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
