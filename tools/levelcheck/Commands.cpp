#include "tools/levelcheck/Commands.h"

#include <optional>

#include "board/SoilTemplates.h"
#include "data/Conversions.h"
#include "platform/CommandLine.h"
#include "platform/Json.h"
#include "platform/JsonWriter.h"
#include "data/LevelValidation.h"
#include "design/LevelCode.h"
#include "solve/SimBoard.h"
#include "tools/levelcheck/Generate.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/Report.h"
#include "tools/levelcheck/Solver.h"

namespace tw::levelcheck {

namespace {

// A frame count far beyond what any level needs to settle, so that a typo
// cannot keep the tool busy for minutes.
constexpr int kMaxFrames = 1000;


// Reads one command's words. False when the command should end at once
// with `status`: 0 after printing the usage for --help, kUsageError after a
// one-line complaint.
bool readCommandLine(CommandLine& line, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err, int& status) {
    if (!line.parse(args, err)) {
        status = kUsageError;
        return false;
    }
    if (line.helpAsked()) {
        out << usage();
        status = 0;
        return false;
    }
    return true;
}

// What one tile shows after the last frame, as the tool reports it: one
// object on one line, members in a fixed order so the output diffs cleanly.
void describeTile(JsonWriter& out, int cell, const Soil& tile) {
    std::vector<bool> markers;
    for (std::size_t k = 0; k < tile.openingSides().size(); ++k) markers.push_back(tile.isMarkerShown(k));
    out.beginObject()
        .member("cell", cell)
        .member("template", tile.templateIndex)
        .member("soilID", tile.soilID)
        .member("turns", tile.turns())
        .member("shown", tile.node().isShown())
        .member("hasWater", tile.hasWater)
        .member("polutionID", tile.polutionID)
        .member("purifierID", tile.purifierID)
        .member("isEnd", tile.isEnd)
        .member("hasPolution", tile.hasPolution)
        .member("hasPurifier", tile.hasPurifier)
        .list("markers", markers)
        .member("fan", tile.isSpinRunning(tile.fan))
        .endObject();
}

struct SimulateRequest {
    std::string file;
    std::vector<int> taps;
    int frames = 1;
};

// Reads the simulate command line; on a mistake says why on `err`.
std::optional<SimulateRequest> parseSimulate(const std::vector<std::string>& args, std::ostream& out,
                                             std::ostream& err, int& status) {
    const std::string me = "levelcheck simulate: ";
    std::vector<std::string> files, turns;
    std::string frames;
    CommandLine line("levelcheck simulate");
    line.values("--turn", turns, "a cell number");
    line.value("--frames", frames, "a frame count");
    line.rest(files);
    if (!readCommandLine(line, args, out, err, status)) return std::nullopt;
    status = kUsageError;
    if (files.size() > 1) {
        err << me << "one level file at a time (got " << files[0] << " and " << files[1] << ")\n";
        return std::nullopt;
    }
    if (files.empty()) {
        err << me << "which level file? (levelcheck simulate FILE [--turn CELL]... [--frames N])\n";
        return std::nullopt;
    }
    SimulateRequest req;
    req.file = files[0];
    for (const std::string& value : turns) {
        const auto n = intIn(value, 0, kCellCount - 1);
        if (!n) {
            err << me << "--turn " << jsonQuote(value) << " is not a cell number from 0 to " << kCellCount - 1 << "\n";
            return std::nullopt;
        }
        if (isUnusedCell(*n)) {
            err << me << "--turn " << *n << ": cells 31 and 33 are always empty\n";
            return std::nullopt;
        }
        req.taps.push_back(*n);
    }
    if (line.given("--frames")) {
        const auto n = intIn(frames, 1, kMaxFrames);
        if (!n) {
            err << me << "--frames " << jsonQuote(frames) << " is not a whole number from 1 to " << kMaxFrames << "\n";
            return std::nullopt;
        }
        req.frames = *n;
    }
    status = 0;
    return req;
}

}  // namespace

std::string usage() {
    return "Usage: levelcheck COMMAND [ARGUMENTS]\n"
           "Checks Tarnwell level files with the game's own board and water code.\n"
           "\n"
           "Commands:\n"
           "  templates [--board]\n"
           "                    print the tile templates as JSON; with --board, an object\n"
           "                    of the templates (with their turning periods) and the\n"
           "                    board: each cell's centre and the cell across each side\n"
           "  validate FILE...  check that each level file can be played: \"FILE: ok\" or why not\n"
           "  simulate FILE [--turn CELL]... [--frames N]\n"
           "                    build the level, run N frames (default 1), tap each CELL in\n"
           "                    order with N frames after every tap, print the board as JSON\n"
           "  code FILE...      print each level's link code (#play=CODE, tarnwell --play CODE)\n"
           "  solve FILE...     search for taps that solve each level\n"
           "  lint FILE...      point out likely mistakes in each level\n"
           "  report FILE... [--csv] [--plot OUT.svg]\n"
           "                    the design figures of each level as a table (or CSV), a summary\n"
           "                    of them and, with --plot, a picture of them along the levels\n"
           "  generate --section S [--kind K] [--seed N] [--count K] [--out DIR|-] [--name NAME] [SPEC]\n"
           "                    make K levels from seeds N, N+1, ... of kind K (first-taps, channels,\n"
           "                    moves-tutorial, time-tutorial, pump-tutorial, doors-tutorial,\n"
           "                    water-purifier-tutorial, practice, section (default), combined,\n"
           "                    endless-easy, endless-medium, endless-hard, endless-expert),\n"
           "                    changed by SPEC, write each to DIR/NAME (names count up: lv2_5,\n"
           "                    lv2_6, ...) or to the output, and print their figures. SPEC:\n"
           "                    --springs N --sprouts N --water-tiles N --stones N --decoys PCT\n"
           "                    --pumps N --wrong-purifiers --water-purifier --polluted-spring\n"
           "                    --doors --polluted-doors --limit none|moves|time --slack N\n"
           "                    --taps LO-HI --turn LO-HI (tiles turned) --insight LO-HI\n"
           "                    --outline full|trimmed|holes|window|varied --tiles 2,3,...\n"
           "                    --starts-broken --tries N --arrangements N (at most N winning\n"
           "                    arrangements) --deducible (no search) --loss LO-HI (local-fix\n"
           "                    loss rate, per cent) --no-labour (taps under 2 x tiles turned)\n"
           "  daily DATE...     the daily level of each date (YYYY-MM-DD) as the golden list\n"
           "                    tests/fixtures/daily-golden.json writes it: the date and its hash\n"
           "  --help            show this text\n"
           "\n"
           "Exit status: 0 fine, 1 some file failed its check, 2 the command could not run.\n";
}

int runTemplates(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool board = false;
    std::vector<std::string> rest;
    CommandLine line("levelcheck templates");
    line.flag("--board", board);
    line.rest(rest);
    int status = 0;
    if (!readCommandLine(line, args, out, err, status)) return status;
    if (!rest.empty()) {
        err << "levelcheck templates: takes no arguments but --board (got " << rest.front() << ")\n";
        return kUsageError;
    }
    out << (board ? boardGeometryJson() : soilTemplatesJson());
    return 0;
}

int runValidate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    CommandLine line("levelcheck validate");
    line.rest(files);
    int status = 0;
    if (!readCommandLine(line, args, out, err, status)) return status;
    if (files.empty()) {
        err << "levelcheck validate: which level files? (levelcheck validate FILE...)\n";
        return kUsageError;
    }
    for (const std::string& path : files) {
        std::string why;
        if (loadLevelFile(path, &why)) {
            out << path << ": ok\n";
            continue;
        }
        // The message starts with the level's name; the line starts with
        // the path as given instead, so it is not said twice.
        const std::string named = levelName(path) + ": ";
        if (why.compare(0, named.size(), named) == 0) why.erase(0, named.size());
        out << path << ": " << why << "\n";
        status = 1;
    }
    return status;
}

int runSimulate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int status = 0;
    const auto req = parseSimulate(args, out, err, status);
    if (!req) return status;
    std::string why;
    if (!loadLevelFile(req->file, &why)) {
        err << "levelcheck simulate: " << why << "\n";
        return kUsageError;
    }
    solve::SimBoard board;
    if (!board.build()) {
        err << "levelcheck simulate: " << levelName(req->file) << ": the board could not be built\n";
        return kUsageError;
    }

    // Every frame rebuilds the flow, solved or not; the win test of a batch
    // is the one of its last frame.
    auto runFrames = [&] {
        bool solved = false;
        for (int f = 0; f < req->frames; ++f) solved = board.flow.rebuildFlow();
        return solved;
    };
    bool solved = runFrames();
    int firstSolved = solved ? 0 : -1;
    for (std::size_t t = 0; t < req->taps.size(); ++t) {
        // The tile's own tap handler, so water sources and the move limit
        // refuse taps as they do in play.
        board.flow.soilList[static_cast<std::size_t>(req->taps[t])]->rotate();
        solved = runFrames();
        if (solved && firstSolved < 0) firstSolved = static_cast<int>(t + 1);
    }

    JsonWriter result;
    result.beginObject()
        .member("solved", solved)
        .member("firstSolvedAfterTurn", firstSolved)
        .member("movesLeft", PlayState::rotateCount)
        .key("cells")
        .beginArray(JsonWriter::Layout::Lines);
    const auto& tiles = board.flow.soilList;
    for (std::size_t i = 0; i < tiles.size(); ++i) describeTile(result, static_cast<int>(i), *tiles[i]);
    result.endArray().endObject();
    out << result.str() << "\n";
    return 0;
}

int runCode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    CommandLine line("levelcheck code");
    line.rest(files);
    int status = 0;
    if (!readCommandLine(line, args, out, err, status)) return status;
    if (files.empty()) {
        err << "levelcheck code: which level files? (levelcheck code FILE...)\n";
        return kUsageError;
    }
    for (const std::string& path : files) {
        std::string why;
        if (loadLevelFile(path, &why)) {
            out << design::encodeLevel(loadedLevel()) << "\n";
        } else {
            err << "levelcheck code: " << why << "\n";
            status = 1;
        }
    }
    return status;
}

int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << usage();
        return 0;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "templates") return runTemplates(rest, out, err);
    if (command == "validate") return runValidate(rest, out, err);
    if (command == "simulate") return runSimulate(rest, out, err);
    if (command == "code") return runCode(rest, out, err);
    if (command == "solve" || command == "lint") {
        std::vector<std::string> files;
        CommandLine line("levelcheck " + command);
        line.rest(files);
        int status = 0;
        if (!readCommandLine(line, rest, out, err, status)) return status;
        return command == "solve" ? runSolve(files, out, err) : runLint(files, out, err);
    }
    if (command == "report") return runReport(rest, out, err);
    if (command == "generate") return runGenerate(rest, out, err);
    if (command == "daily") return runDaily(rest, out, err);
    err << "levelcheck: unknown command " << command << " (levelcheck --help lists them)\n";
    return kUsageError;
}

}  // namespace tw::levelcheck
