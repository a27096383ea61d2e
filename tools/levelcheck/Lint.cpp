/*
 * Checks level files and prints one line a finding. lintFile loads a level into the catalogue and
 * then checks what is loaded there, so loading has to come first; runLint prints the findings and
 * lets errors, but not warnings, set the exit status to 1.
 */
#include <ostream>

#include "data/MapHandler.h"
#include "design/LevelLint.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/SolveCore.h"

namespace tw::levelcheck {

std::vector<Finding> lintFile(const std::string& path) {
    std::vector<Finding> out;
    std::string why;
    if (!loadLevelFile(path, &why)) {
        // The loader names the file itself; the line names it already.
        const std::string prefix = levelName(path) + ": ";
        if (why.compare(0, prefix.size(), prefix) == 0) why = why.substr(prefix.size());
        // A file that does not load gets this one error, since the other checks need a loaded
        // level.
        out.push_back(Finding{false, why});
        return out;
    }
    const JsonNode cells = MapHandler::jsonMapList[0].doc->root()["soilList"];
    for (int c : {31, 33}) {
        const JsonNode cell = cells[c];
        // A cell that is not an object fails just as a filled one does.
        if (!cell.isObject() || cell.size() != 0)
            out.push_back(Finding{false, "cell " + std::to_string(c) + " is never on the board and must be {}"});
    }

    const std::vector<Finding> found = design::lintLoaded();
    out.insert(out.end(), found.begin(), found.end());
    return out;
}

int runLint(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    (void)err;
    int status = 0;
    for (const std::string& file : files) {
        for (const Finding& f : lintFile(file)) {
            out << file << (f.warning ? ": warning: " : ": error: ") << f.text << "\n";
            if (!f.warning) status = 1;
        }
    }
    return status;
}

}  // namespace tw::levelcheck
