// The desktop front-end's costs: drawing a busy play screen with the
// software renderer at 720x1280, the fingerprint that lets unchanged frames
// go undrawn, and start-up to the first drawn frame.

#include <memory>
#include <string>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "app/Scenes.h"
#include "board/PlayState.h"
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
