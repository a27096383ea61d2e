// The moment a player taps "Daily": the day's level made on the device and
// the play screen opened on it, up to its first frame with the board
// standing. 60 days in a row from a Monday, so every weekday's
// specification is timed eight or nine times; the counters give the median
// and the worst in milliseconds on one core (goal: 300 ms on the desktop).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "design/PlayRequest.h"
#include "platform/App.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Share.h"
#include "platform/Store.h"
#include "play/GameScript.h"
#include "play/PlayScene.h"

#ifndef TARNWELL_SOURCE_ASSETS
#define TARNWELL_SOURCE_ASSETS "assets"
#endif

namespace {

std::unique_ptr<tw::App> headlessApp() {
    tw::Services sv;
    sv.files = std::make_unique<tw::DiskFiles>(std::filesystem::temp_directory_path().string(), TARNWELL_SOURCE_ASSETS);
    sv.store = std::make_unique<tw::MemoryStore>();
    sv.log = std::make_unique<tw::MemoryLog>();
    sv.audio = std::make_unique<tw::RecordingAudio>();
    sv.share = std::make_unique<tw::RecordingShare>();
    auto app = std::make_unique<tw::App>(std::move(sv));
    tw::registerPlayScene(*app);
    return app;
}

void BM_DailyButtonToBoard(benchmark::State& state) {
    std::vector<double> ms;
    int failed = 0;
    for (auto _ : state) {
        ms.clear();
        tw::Date date{2027, 1, 4};
        for (int k = 0; k < 60; ++k, date = tw::nextDay(date)) {
            auto app = headlessApp();
            const auto start = std::chrono::steady_clock::now();
            auto request = tw::dailyRequest(date, date);
            if (request) {
                tw::PlayRequest::current = std::move(*request);
                app->openScene("PlayScene");
                app->frame(1.0f / 60.0f);
            }
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            auto* game = app->scene() ? tw::findComponent<tw::GameScript>(app->scene()->root()) : nullptr;
            if (!request || !game || !game->hasBoard()) ++failed;
        }
    }
    tw::PlayRequest::playSection();
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["failed"] = failed;
}
BENCHMARK(BM_DailyButtonToBoard)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
