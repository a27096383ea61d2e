// The desktop front-end's costs: drawing a busy play screen with the
// software renderer at 720x1280, a live frame of it with and without a
// tile's turn, the fingerprint that lets unchanged frames go undrawn, and
// start-up to the first drawn frame.

#include <memory>
#include <string>

#include <SDL.h>
#include <benchmark/benchmark.h>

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

namespace {

const std::string kAssets = TARNWELL_SOURCE_ASSETS;

tw::FrontendOptions headlessOptions() {
    tw::FrontendOptions fo;
    fo.headless = true;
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

// Section 4's last level: one of the fullest boards that ships.
struct PlayScreen {
    tw::SdlFrontend frontend{headlessOptions()};
    std::unique_ptr<tw::App> app = makeApp(frontend);
    PlayScreen() {
        tw::SectionState::sectionID = 4;
        tw::PlayState::selectedLevel = 29;
        app->openScene("PlayScene");
        // Past the pop-ins, and the pictures rasterised once.
        for (int i = 0; i < 60; ++i) app->frame(1.0f / 60.0f);
        frontend.drawer().draw(app->scene());
    }
    int tiles() { return static_cast<int>(app->scene()->root().find("board")->children().size()); }
};

void BM_PlayScreenFrame(benchmark::State& state) {
    PlayScreen screen;
    for (auto _ : state) {
        screen.frontend.drawer().draw(screen.app->scene());
        SDL_RenderPresent(screen.frontend.sdlRenderer());
    }
    state.counters["tiles"] = screen.tiles();
}
BENCHMARK(BM_PlayScreenFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A whole frame, the game's step and the drawing, as the window loop runs
// it: with argument 1 while a tile's picture turns (the tile is tapped
// again whenever its turn has ended, the limits topped up so the taps never
// run out), with 0 the same board standing still but for its spinning
// pumps, purifiers and fans, for comparison.
void BM_PlayScreenLiveFrame(benchmark::State& state) {
    const bool turning = state.range(0) != 0;
    PlayScreen screen;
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
        screen.frontend.step(*screen.app, 1.0f / 60.0f);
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

void BM_PlayScreenFingerprint(benchmark::State& state) {
    PlayScreen screen;
    for (auto _ : state) benchmark::DoNotOptimize(tw::drawnTreeHash(screen.app->scene()->root()));
}
BENCHMARK(BM_PlayScreenFingerprint)->Unit(benchmark::kMicrosecond);

// SDL, the window and renderer, the screens, the menu built and its first
// frame drawn (the font and every picture read and rasterised afresh).
void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        tw::SdlFrontend frontend(headlessOptions());
        auto app = makeApp(frontend);
        app->openScene(tw::startScene(*app));
        frontend.step(*app, 0);
        benchmark::DoNotOptimize(frontend.framesDrawn());
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // No display needed: the software renderer on SDL's dummy driver.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
