#include "tools/levelcheck/Commands.h"

#include <functional>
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


// What one tile shows after the last frame, as the tool reports it: one
// object on one line, members in a fixed order so the output diffs cleanly.
void describeTile(JsonWriter& out, int cell, const Soil& tile) {
    // One flag per opening side of the template, so the list's length differs between templates.
    // The index counts openings in the order of openingSides(); it is not a side number of the
    // hexagon.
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

// A checked request: parseSimulate fills `taps` with cells from 0 to kCellCount - 1 that are in
// use, and `frames` with 1 to kMaxFrames. runSimulate relies on this when it indexes the board
// without a range check.
struct SimulateRequest {
    std::string file;
    std::vector<int> taps;
    int frames = 1;
};

// A cell a tap can reach: 31 and 33 never hold a tile.
const CLI::Validator kTappableCell(
    [](std::string& text) {
        return std::string(isUnusedCell(std::stoi(text)) ? text + ": cells 31 and 33 are always empty" : "");
    },
    "");

// Runs `run` when `command` is the one chosen, its status in `status`.
void whenChosen(CLI::App* command, int& status, std::function<int()> run) {
    command->callback([&status, run = std::move(run)] { status = run(); });
}

int simulate(const SimulateRequest& request, std::ostream& out, std::ostream& err) {
    const SimulateRequest* req = &request;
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

int validate(const std::vector<std::string>& files, std::ostream& out) {
    int status = 0;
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

int code(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    int status = 0;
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

}  // namespace

int runMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line("levelcheck", "Checks Tarnwell level files with the game's own board and water code.");
    line.footer("Exit status: 0 fine, 1 some file failed its check, 2 the command could not run.");
    int status = 0;

    bool board = false;
    CLI::App* templates = line.add_subcommand(
        "templates", "print the tile templates as JSON; with --board, an object of the templates (with their turning "
                     "periods) and the board: each cell's centre and the cell across each side");
    templates->add_flag("--board", board, "the templates and the board");
    whenChosen(templates, status, [&] {
        out << (board ? boardGeometryJson() : soilTemplatesJson());
        return 0;
    });

    // The commands that take level files and nothing else.
    std::vector<std::string> files;
    auto filesCommand = [&](const char* name, const char* what, std::function<int()> run) {
        CLI::App* command = line.add_subcommand(name, what);
        command->add_option("FILE", files, "level files")->required();
        whenChosen(command, status, std::move(run));
    };
    filesCommand("validate", "check that each level file can be played: \"FILE: ok\" or why not",
                 [&] { return validate(files, out); });
    filesCommand("code", "print each level's link code (#play=CODE, tarnwell --play CODE)",
                 [&] { return code(files, out, err); });
    filesCommand("solve", "search for taps that solve each level", [&] { return runSolve(files, out, err); });
    filesCommand("lint", "point out likely mistakes in each level", [&] { return runLint(files, out, err); });

    SimulateRequest req;
    CLI::App* sim = line.add_subcommand("simulate", "build the level, run N frames, tap each CELL in order with N "
                                                    "frames after every tap, print the board as JSON");
    sim->add_option("FILE", req.file, "the level file")->required();
    sim->add_option("--turn", req.taps, "tap this cell; repeatable, the taps in order")
        ->transform(wholeNumber(0, kCellCount - 1))
        ->check(kTappableCell)
        ->type_name("CELL")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    sim->add_option("--frames", req.frames, "frames to run at the start and after each tap (default 1)")
        ->transform(wholeNumber(1, kMaxFrames))
        ->type_name("N");
    whenChosen(sim, status, [&] { return simulate(req, out, err); });

    addReport(line, out, err, status);
    addGenerate(line, out, err, status);
    addDaily(line, out, err, status);

    // Without a command, the usage text, as for --help.
    if (const auto ended = line.read(args.empty() ? std::vector<std::string>{"--help"} : args, out, err))
        return *ended;
    return status;
}

}  // namespace tw::levelcheck
