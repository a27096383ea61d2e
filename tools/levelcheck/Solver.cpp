/*
 * Loads each level file into the shared catalogue entry, solves it there and writes one JSON line
 * for it, so each load must come before its solve.
 */
#include "tools/levelcheck/Solver.h"

#include "platform/Json.h"
#include "platform/JsonWriter.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/SolveCore.h"

namespace tw::levelcheck {

SolveResult solveLoaded(const SolveOptions& options) { return solve::solve(solve::SolveRequest{}, options); }

int replayTaps(const std::vector<int>& taps) { return solve::replayTaps(solve::SolveRequest{}, taps); }

int runSolve(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    int status = 0;
    for (const std::string& file : files) {
        std::string error;
        // Fresh for every file: one that fails to load still gets its line, without the previous
        // level's answer.
        SolveResult r;
        if (loadLevelFile(file, &error)) {
            r = solveLoaded();
        } else {
            err << error << "\n";
            // Only a failed load sets this; an unsolvable level leaves the status at 0.
            status = 1;
        }
        // Goes to `err`, so `out` stays one JSON object per line.
        if (r.gaveUp) err << levelName(file) << ": the search gave up; the answer may not be the fewest taps\n";
        JsonWriter line;
        line.beginObject()
            .member("file", file)
            .member("solvable", r.solvable)
            .member("minTaps", r.minTaps)
            .list("taps", r.taps)
            .member("moveLimit", r.moveLimit)
            .member("timeLimit", r.timeLimit)
            .endObject();
        out << line.str() << "\n";
    }
    return status;
}

}  // namespace tw::levelcheck
