// The level editor's verdict after each edit, as a maker reads it: a
// scripted run of 200 edits (turns mostly, some tiles placed, cleared or
// given a pump) on the fullest shipped boards, each verdict timed on its
// own, reported as the median and the worst (goals: 200 ms and 1 s). The
// same run on the editor's screen, frames paced at 60 a second while the
// worker works, gives the frame times (the worst, and how many took over
// 16 ms); and the same verdicts in the web page's 8 ms slices give the
// longest any one frame there waits for the verdict.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ShippedLevels.h"
#include "design/EditorVerdict.h"
#include "design/LevelEditor.h"
#include "design/SeededRandom.h"
#include "platform/App.h"
#include "screens/EditorScene.h"
#include "screens/EditorScript.h"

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

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void putMedianAndWorst(benchmark::State& state, std::vector<double> ms, const std::string& name) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_" + name] = ms[ms.size() / 2];
    state.counters["worst_" + name] = ms.back();
}

// The scripted run: a new full board every 20 edits (`board`), each edit
// one that changes the level (`edit` says whether it did).
struct EditRun {
    std::function<void(const LevelDoc&)> board;
    std::function<bool(int cell, int what, const tw::design::PaletteItem&)> edit;
    std::function<void()> after;  // once each edit is in
};

// what: 0..5 a turn, 6..7 a tile placed, 8 a clear, 9 a pump.
void runEdits(const EditRun& run) {
    const std::vector<LevelDoc> boards = fullBoards();
    const std::vector<tw::design::PaletteItem> items = tw::design::palette();
    tw::design::SeededRandom random(1);
    for (int edit = 0; edit < 200; ++edit) {
        if (edit % 20 == 0) run.board(boards[static_cast<std::size_t>(edit / 20)]);
        // Edits until one changes the level: a turn on an empty cell does not.
        for (bool done = false; !done;) {
            const int cell = random.below(tw::kCellCount);
            const int what = random.below(10);
            const tw::design::PaletteItem item =
                what == 9 ? tw::design::PaletteItem{tw::design::PaletteItem::Kind::Pump, 2}
                : what >= 6 && what < 8 ? items[static_cast<std::size_t>(random.below(10))]
                                        : tw::design::PaletteItem{};
            done = run.edit(cell, what, item);
        }
        run.after();
    }
}

bool editLevel(tw::design::LevelEditor& editor, int cell, int what, const tw::design::PaletteItem& item) {
    if (what < 6) return editor.turn(cell);
    if (what == 8) return editor.clear(cell);
    return editor.place(cell, item);
}

void BM_VerdictAfterEdit(benchmark::State& state) {
    std::vector<double> ms;
    int solvable = 0;
    for (auto _ : state) {
        ms.clear();
        solvable = 0;
        tw::design::LevelEditor editor;
        runEdits({[&](const LevelDoc& level) { editor.replace(level); },
                  [&](int cell, int what, const tw::design::PaletteItem& item) {
                      return editLevel(editor, cell, what, item);
                  },
                  [&] {
                      const auto start = Clock::now();
                      const tw::design::EditorVerdict v = tw::design::verdictOf(editor.level());
                      ms.push_back(msSince(start));
                      solvable += v.solvable ? 1 : 0;
                  }});
    }
    putMedianAndWorst(state, ms, "ms");
    state.counters["solvable"] = solvable;
}
BENCHMARK(BM_VerdictAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(1);

// The web page has no threads: there the verdict runs in slices of 8 ms a
// frame. The longest slice is what one frame waits for it (here, at the
// desktop's speed: the page runs a few times slower).
void BM_VerdictInWebSlices(benchmark::State& state) {
    std::vector<double> slices, verdicts;
    for (auto _ : state) {
        tw::design::LevelEditor editor;
        runEdits({[&](const LevelDoc& level) { editor.replace(level); },
                  [&](int cell, int what, const tw::design::PaletteItem& item) {
                      return editLevel(editor, cell, what, item);
                  },
                  [&] {
                      tw::design::VerdictJob job(editor.level());
                      const auto start = Clock::now();
                      for (bool done = false; !done;) {
                          const auto slice = Clock::now();
                          done = job.step(tw::solve::Deadline::in(std::chrono::milliseconds(8)));
                          slices.push_back(msSince(slice));
                      }
                      verdicts.push_back(msSince(start));
                  }});
    }
    putMedianAndWorst(state, slices, "slice_ms");
    state.counters["over_50ms"] =
        static_cast<double>(std::count_if(slices.begin(), slices.end(), [](double ms) { return ms > 50; }));
    putMedianAndWorst(state, verdicts, "verdict_ms");
}
BENCHMARK(BM_VerdictInWebSlices)->Unit(benchmark::kMillisecond)->Iterations(1);

// The editor's screen headless, its worker on its own thread: each edit
// made through the screen's controller, then frames at 60 a second until
// the verdict is on the screen. Each frame timed, edits and all.
void BM_EditorFramesWhileEditing(benchmark::State& state) {
    std::vector<double> frames, verdicts;
    for (auto _ : state) {
        tw::Services services;
        services.log = std::make_unique<tw::MemoryLog>();  // each import says so
        tw::App app{std::move(services)};
        tw::registerEditorScene(app);
        app.openScene("EditorScene");
        app.frame(1.0 / 60);
        tw::EditorScript& script = *tw::findComponent<tw::EditorScript>(app.scene()->root());
        const std::vector<tw::design::PaletteItem> items = tw::design::palette();
        auto indexOf = [&](const tw::design::PaletteItem& item) {
            return static_cast<int>(std::find(items.begin(), items.end(), item) - items.begin());
        };
        const auto period = std::chrono::microseconds(16667);
        auto next = Clock::now();
        // An edit is a tap, handled in a frame: its time goes to the frame after it.
        double editMs = 0;
        auto frame = [&] {
            std::this_thread::sleep_until(next);
            next = std::max(next + period, Clock::now());
            const auto start = Clock::now();
            app.frame(1.0 / 60);
            frames.push_back(msSince(start) + editMs);
            editMs = 0;
        };
        runEdits({[&](const LevelDoc& level) {
                      const auto start = Clock::now();
                      script.take(tw::HandedFile{"board.json", tw::design::levelText(level), ""});
                      editMs += msSince(start);
                  },
                  [&](int cell, int what, const tw::design::PaletteItem& item) {
                      const auto start = Clock::now();
                      const tw::design::LevelDoc before = script.editor().level();
                      struct Timed {
                          Clock::time_point start;
                          double& ms;
                          ~Timed() { ms += msSince(start); }
                      } timed{start, editMs};
                      if (what < 6) {
                          // A tap with the cell's own item turns it.
                          const int held = indexOf(tw::design::itemAt(before, cell));
                          if (before.cells[static_cast<std::size_t>(cell)].soilID == 0 ||
                              held >= static_cast<int>(items.size()))
                              return false;
                          script.pick(held);
                          script.tapCell(cell);
                      } else if (what == 8) {
                          script.clearCell(cell);
                      } else {
                          script.pick(indexOf(item));
                          script.tapCell(cell);
                      }
                      return tw::design::levelText(script.editor().level()) != tw::design::levelText(before);
                  },
                  [&] {
                      const auto start = Clock::now();
                      while (!script.verdictNow()) frame();
                      verdicts.push_back(msSince(start));
                  }});
    }
    putMedianAndWorst(state, verdicts, "verdict_ms");
    putMedianAndWorst(state, frames, "frame_ms");
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["frames_over_16ms"] =
        static_cast<double>(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; }));
}
BENCHMARK(BM_EditorFramesWhileEditing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
