#include "tools/levelcheck/Solver.h"

#include "platform/Json.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/SolveCore.h"

namespace tw::levelcheck {

SolveResult solveLoaded(const SolveOptions& options) { return solve::solve(solve::SolveRequest{}, options); }

int replayTaps(const std::vector<int>& taps) { return solve::replayTaps(solve::SolveRequest{}, taps); }

int runSolve(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    int status = 0;
    for (const std::string& file : files) {
        std::string error;
        SolveResult r;
        if (loadLevelFile(file, &error)) {
            r = solveLoaded();
        } else {
            err << error << "\n";
            status = 1;
        }
        if (r.gaveUp) err << levelName(file) << ": the search gave up; the answer may not be the fewest taps\n";
        out << "{\"file\": " << jsonQuote(file) << ", \"solvable\": " << (r.solvable ? "true" : "false")
            << ", \"minTaps\": " << r.minTaps << ", \"taps\": [";
        for (std::size_t k = 0; k < r.taps.size(); ++k) out << (k ? ", " : "") << r.taps[k];
        out << "], \"moveLimit\": " << r.moveLimit << ", \"timeLimit\": " << r.timeLimit << "}\n";
    }
    return status;
}

}  // namespace tw::levelcheck
