#include "design/Scrambler.h"

#include <vector>

#include "board/SoilTemplates.h"
#include "design/SeededRandom.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

namespace tw::design {

std::optional<LevelDoc> scramble(const LevelDoc& solved, int lo, int hi, std::uint64_t seed, int tries) {
    if (lo < 1 || hi < lo) return std::nullopt;
    // The tiles a tap turns, and how many taps bring each back.
    std::vector<int> cells, periods;
    int most = 0;
    for (int c = 0; c < kCellCount; ++c) {
        const int id = solved.cells[static_cast<std::size_t>(c)].soilID;
        if ((id >= 2 && id <= 11) || id == kDoorTemplate) {
            const int period = soilTemplates()[static_cast<std::size_t>(id)].period();
            if (period < 2) continue;
            cells.push_back(c);
            periods.push_back(period);
            most += period - 1;
        }
    }
    if (most < lo) return std::nullopt;
    SeededRandom random(seed);
    for (int t = 0; t < tries; ++t) {
        // Turning a tile back by k costs k taps to undo, so the taps drawn
        // are an upper bound on the fewest: draw them inside the band and
        // let the solver say how many the start really needs.
        const int target = random.between(lo, std::min(hi, most));
        LevelDoc start = solved;
        std::vector<int> back(cells.size(), 0), answer;
        for (int drawn = 0; drawn < target;) {
            const std::size_t k = static_cast<std::size_t>(random.below(static_cast<int>(cells.size())));
            if (back[k] + 1 >= periods[k]) continue;
            ++back[k];
            ++drawn;
        }
        for (std::size_t k = 0; k < cells.size(); ++k) {
            LevelCell& cell = start.cells[static_cast<std::size_t>(cells[k])];
            cell.rotation = ((cell.rotation - back[k]) % 6 + 6) % 6;
            for (int n = 0; n < back[k]; ++n) answer.push_back(cells[k]);
        }
        if (!loadLevel(start, "scramble")) return std::nullopt;
        solve::SimBoard sim;
        sim.build();
        if (sim.flow.rebuildFlow()) continue;
        solve::SolveOptions options;
        options.ignoreMoveLimit = true;
        options.branchAndBound = true;
        options.knownAnswer = answer;
        const solve::SolveResult r = solve::solve(solve::SolveRequest{}, options);
        if (r.solvable && !r.gaveUp && r.minTaps >= lo && r.minTaps <= hi) return start;
    }
    return std::nullopt;
}

}  // namespace tw::design
