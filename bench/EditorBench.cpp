// The level editor's verdict after each edit, as a maker reads it: a
// scripted run of 200 edits (turns mostly, some tiles placed, cleared or
// given a pump) on the fullest shipped boards, each verdict timed on its
// own, reported as the median and the worst (goals: 200 ms and 1 s).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ShippedLevels.h"
#include "design/EditorVerdict.h"
#include "design/LevelEditor.h"
#include "design/SeededRandom.h"

namespace {

using tw::design::LevelDoc;

int tiles(const LevelDoc& level) {
    return static_cast<int>(std::count_if(level.cells.begin(), level.cells.end(),
                                          [](const tw::design::LevelCell& c) { return c.soilID != 0; }));
}

// The ten shipped boards with the most tiles.
std::vector<LevelDoc> fullBoards() {
    std::vector<LevelDoc> out;
    for (const auto& shipped : tw::bench::shippedLevels()) {
        std::string why;
        if (auto level = tw::design::parseLevelDoc(shipped.text, shipped.name, &why)) out.push_back(*level);
    }
    std::stable_sort(out.begin(), out.end(), [](const LevelDoc& a, const LevelDoc& b) { return tiles(a) > tiles(b); });
    out.resize(10);
    return out;
}

void BM_VerdictAfterEdit(benchmark::State& state) {
    const std::vector<LevelDoc> boards = fullBoards();
    const std::vector<tw::design::PaletteItem> items = tw::design::palette();
    std::vector<double> ms;
    int solvable = 0;
    for (auto _ : state) {
        ms.clear();
        solvable = 0;
        tw::design::SeededRandom random(1);
        tw::design::LevelEditor editor;
        for (int edit = 0; edit < 200; ++edit) {
            if (edit % 20 == 0) editor.replace(boards[static_cast<std::size_t>(edit / 20)]);
            // Edits until one changes the level: a turn on an empty cell does not.
            for (bool done = false; !done;) {
                const int cell = random.below(tw::kCellCount);
                const int what = random.below(10);
                if (what < 6)
                    done = editor.turn(cell);
                else if (what < 8)
                    done = editor.place(cell, items[static_cast<std::size_t>(random.below(10))]);
                else if (what < 9)
                    done = editor.clear(cell);
                else
                    done = editor.place(cell, tw::design::PaletteItem{tw::design::PaletteItem::Kind::Pump, 2});
            }
            const auto start = std::chrono::steady_clock::now();
            const tw::design::EditorVerdict v = tw::design::verdictOf(editor.level());
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            solvable += v.solvable ? 1 : 0;
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["solvable"] = solvable;
}
BENCHMARK(BM_VerdictAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
