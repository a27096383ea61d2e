// Loading a section of 30 levels from disk into the catalogue, the work a
// screen does when it opens.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/MapHandler.h"
#include "design/LevelDoc.h"
#include "platform/Files.h"
#include "platform/Services.h"

namespace {

namespace fs = std::filesystem;

// A level with every cell in use, as the later levels have.
std::string busyLevel() {
    tw::design::LevelDoc level;
    level.turn = 40;
    for (int i = 0; i < tw::kCellCount; ++i)
        level.cells[static_cast<std::size_t>(i)] = {i % 9 + 1, i % 6, i == 2, false, i % 7 == 0, i % 5, i % 11 == 0, i % 4};
    return tw::design::levelText(level);
}

void BM_LoadSection(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / ("tw-bench-catalogue-" + std::to_string(::getpid()));
    fs::create_directories(dir / "assets/Level");
    std::string level = busyLevel();
    for (int n = 1; n <= 30; ++n) std::ofstream(dir / "assets/Level" / ("lv1_" + std::to_string(n))) << level;
    // Half the section comes from downloaded copies, as after an update.
    fs::create_directories(dir / "data");
    for (int n = 1; n <= 30; n += 2) std::ofstream(dir / "data" / ("lv1_" + std::to_string(n) + ".txt")) << level;
    tw::DiskFiles files((dir / "data").string(), (dir / "assets").string());
    tw::MemoryLog log;
    tw::MapHandler loader(15);
    for (auto _ : state) {
        loader.load(1, files, log);
        benchmark::DoNotOptimize(tw::MapHandler::jsonMapList.data());
    }
    fs::remove_all(dir);
    if (!log.lines.empty()) state.SkipWithError(log.lines.front().c_str());
}
BENCHMARK(BM_LoadSection)->Unit(benchmark::kMicrosecond);

}  // namespace
