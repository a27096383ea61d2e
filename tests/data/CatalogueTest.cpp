// The level catalogue's choice of copies, the accessors' conversions and the
// validation messages, on small fixture documents in temporary directories.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/LevelAccess.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "support/TempDir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
// Tile ids run from 0 to 14 under this count: the validation cases below refuse both 15 and -1.
constexpr int kTemplates = 15;

// Reads in binary so the bytes, line ends included, arrive unchanged. A file that can't be opened
// gives an empty string rather than a failure here, so a wrong fixture path shows up only in the
// checks that follow.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TARNWELL_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The fixture with one top-level member replaced or added, still on many lines.
std::string withMember(const std::string& doc, const std::string& member) {
    std::string out = doc;
    // The member goes right after the first brace with a comma behind it, which is valid JSON only
    // while the object already has a member of its own.
    out.insert(out.find('{') + 1, "\n  " + member + ",");
    return out;
}

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        for (int s = 2; s <= 3; ++s)
            for (int n = 1; n <= 30; ++n)
                writeFile(dir / "assets/Level" / levelName(s, n), small);
        files = std::make_unique<DiskFiles>((dir / "data").string(), (dir / "assets").string());
        MapHandler::jsonMapList.clear();
    }

    // The MapHandler is a temporary. What it loads is read back through its static members and
    // LevelAccess.
    void load(int section) { MapHandler(kTemplates).load(section, *files, log); }

    const std::string small = fixture("level_small.json");
    testing_support::TempDir temp{"catalogue"};
    // Must stay below temp: members are initialised in the order they are declared, and this one
    // takes its path from temp.
    const fs::path dir = temp.path();
    std::unique_ptr<DiskFiles> files;
    MemoryLog log;
};

TEST_F(CatalogueTest, StoredCopyWinsLevelByLevelAndOnlyForItsSection) {
    // A stored copy as a download leaves it: several lines with CR LF.
    std::string stored = withMember(small, "\"time\": \"90\"");
    std::string crlf;
    for (char c : stored) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
    // File names count levels from 1 and the catalogue from 0, so lv3_5 is the entry at index 4 in
    // the checks below.
    writeFile(dir / "data/lv3_5.txt", crlf);

    load(3);
    ASSERT_EQ(MapHandler::jsonMapList.size(), 30u);
    for (int k = 0; k < 30; ++k) {
        EXPECT_TRUE(LevelAccess::hasLevel(k));
        EXPECT_EQ(MapHandler::jsonMapList[k].fromStoredCopy, k == 4) << k;
        // Only the stored copy was given a time, so 90 proves that its content was used and not
        // just its flag set. The shipped copies have no time and read as 0.
        EXPECT_EQ(LevelAccess::getTime(k), k == 4 ? 90 : 0) << k;
        EXPECT_EQ(LevelAccess::getTurn(k), 12);
    }
    // The stored lv3_5 is still on disk, but section 2 must not pick it up for its own level 5.
    load(2);
    for (int k = 0; k < 30; ++k) EXPECT_FALSE(MapHandler::jsonMapList[k].fromStoredCopy);
    // Neither a stored copy with CR LF nor the lack of one for the other levels is worth a log
    // line.
    EXPECT_TRUE(log.lines.empty());
}

// The two readers differ, and levelcheck's verdicts name them: a stored
// (downloaded) copy is read back with its line breaks dropped, a shipped one
// as it is, so a line break inside a text passes only in the first.
TEST_F(CatalogueTest, LineBreaksAreDroppedFromStoredCopiesOnly) {
    const std::string broken = withMember(small, "\"time\": \"9\n0\"");
    writeFile(dir / "data/lv3_5.txt", broken);
    writeFile(dir / "assets/Level/lv3_6", broken);
    load(3);
    EXPECT_TRUE(MapHandler::jsonMapList[4].fromStoredCopy);
    EXPECT_EQ(LevelAccess::getTime(4), 90);
    EXPECT_FALSE(LevelAccess::hasLevel(5));
}

TEST_F(CatalogueTest, UnusableStoredCopyFallsBackToTheShippedOneAndSaysWhy) {
    struct Case { std::string bytes; std::string logged; };
    // One case for each stage at which a stored copy can fail: no bytes at all, text that doesn't
    // parse, and JSON that isn't a valid level.
    const std::vector<Case> cases = {
        {"", "lv3_5.txt: empty document"},
        {"<html>404 Not Found</html>", "lv3_5.txt: not JSON"},
        {"{\"soilList\": []}", "lv3_5.txt: \"soilList\" has 0 cells, not 35"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        // Overwrites the stored copy of the case before, while the shipped lv3_5 stays good
        // throughout.
        writeFile(dir / "data/lv3_5.txt", c.bytes);
        load(3);
        EXPECT_TRUE(LevelAccess::hasLevel(4)) << c.logged;
        EXPECT_FALSE(MapHandler::jsonMapList[4].fromStoredCopy);
        // On failure this prints the first logged line, guarded because the log may be empty.
        EXPECT_TRUE(log.contains(c.logged)) << (log.lines.empty() ? "" : log.lines[0]);
        EXPECT_TRUE(log.contains("using the shipped copy"));
    }
}

TEST_F(CatalogueTest, ALevelWithoutAUsableCopyLeavesTheOthersLoaded) {
    // With no stored copy either, level 7 has nothing left to load from. Level 8 below has a
    // shipped file, but one that fails validation.
    fs::remove(dir / "assets/Level/lv3_7");
    writeFile(dir / "assets/Level/lv3_8", "{\"soilList\": 5}");
    load(3);
    EXPECT_FALSE(LevelAccess::hasLevel(6));
    // The problem text is kept for each level and names the file, so index 6 reports lv3_7.
    EXPECT_EQ(LevelAccess::levelProblem(6), "lv3_7: the level is missing");
    EXPECT_FALSE(LevelAccess::hasLevel(7));
    EXPECT_EQ(LevelAccess::levelProblem(7), "lv3_8: \"soilList\" is not an array");
    EXPECT_EQ(LevelAccess::getTurn(6), 0);  // no document reads as zeros, never crashes
    // Both neighbours of the broken pair and both ends of the section are checked, so neither a
    // shift of the entries nor an early stop would pass.
    for (int k : {0, 5, 8, 29}) EXPECT_TRUE(LevelAccess::hasLevel(k));
}

TEST_F(CatalogueTest, ASectionOutsideOneToFourKeepsTheCatalogue) {
    // A good section has to be loaded first, or there would be no catalogue for the refused calls
    // to keep.
    load(3);
    for (int s : {0, 5, -1}) {
        load(s);
        EXPECT_EQ(MapHandler::loadedSection, 3);
        EXPECT_EQ(MapHandler::jsonMapList.size(), 30u);
    }
}

TEST_F(CatalogueTest, AccessorsConvertAsTheFormatSays) {
    std::string doc = small;
    // Cell 12 is a sprout in the fixture; give it an unusual spelling of its flags.
    auto replace = [&](const std::string& from, const std::string& to) {
        auto at = doc.find(from);
        // ASSERT leaves only this lambda, not the test. The test goes on with the document
        // unedited and is already marked as failed.
        ASSERT_NE(at, std::string::npos) << from;
        doc.replace(at, from.size(), to);
    };
    // Both values become strings: the number has spaces around it, which are ignored, and the flag
    // is spelled exactly true, the one text that counts as true.
    replace("\"rotation\": 3, \"hasWater\": true", "\"rotation\": \" -1 \", \"hasWater\": \"true\"");
    replace("\"isEnd\": true", "\"isEnd\": \"yes\"");
    writeFile(dir / "data/lv3_1.txt", doc);
    load(3);
    EXPECT_EQ(LevelAccess::getSoilRotation(0, 2), -1);
    EXPECT_TRUE(LevelAccess::soilHasWater(0, 2));
    // The text "yes" is accepted by the loader but converts to false, so this cell no longer
    // counts as a sprout.
    EXPECT_FALSE(LevelAccess::isEndSoil(0, 12));
    EXPECT_EQ(LevelAccess::getSoilID(0, 7), 2);
    EXPECT_EQ(LevelAccess::getTurn(0), 12);  // written as a string
    EXPECT_EQ(LevelAccess::getTime(0), 0);   // absent
}

TEST(LevelValidationTest, MessagesNameTheFileTheCellAndTheMember) {
    const std::string small = fixture("level_small.json");
    auto cell = [&](int i, const std::string& from, const std::string& to) {
        // Replace `from` inside the line of cell i (one cell per line).
        std::string doc = small;
        // Starts at soilList so that members written above it can't be taken for cells.
        std::size_t line = doc.find("\"soilList\"");
        // A cell line is recognised by its indent of four spaces. The loop runs i + 1 times, so
        // cell 0 is the first such line after soilList.
        for (int k = 0; k <= i; ++k) line = doc.find("\n    ", line + 1);
        std::size_t at = doc.find(from, line);
        // The search may run on into a later cell. This check makes sure the text was found before
        // the end of the line meant, since line itself points at the line break in front of it.
        EXPECT_LT(at, doc.find('\n', line + 1)) << from;
        return doc.replace(at, from.size(), to);
    };
    struct Case { std::string doc; std::string message; };
    // Each case breaks one thing in an otherwise good document and expects the whole message. An
    // empty message means that the document must be accepted.
    const std::vector<Case> cases = {
        {small, ""},
        {cell(7, "\"rotation\": 1", "\"rotation\": 1.5"), "lv2_7: cell 7: \"rotation\" is not an integer: \"1.5\""},
        {cell(7, "\"rotation\": 1", "\"rotation\": \"1e3\""), "lv2_7: cell 7: \"rotation\" is not an integer: \"1e3\""},
        {cell(7, "\"soilID\": 2", "\"soilID\": 15"), "lv2_7: cell 7: \"soilID\" 15 names no tile (there are 15)"},
        {cell(7, "\"soilID\": 2", "\"soilID\": -1"), "lv2_7: cell 7: \"soilID\" -1 names no tile (there are 15)"},
        {cell(12, "\"isEnd\": true, ", ""), "lv2_7: cell 12: \"isEnd\" is missing"},
        {cell(7, "\"polutionID\": 0", "\"polutionID\": 2147483648"),
         "lv2_7: cell 7: \"polutionID\" is not an integer: \"2147483648\""},
        {cell(3, "\"hasPolution\": false", "\"hasPolution\": {}"), "lv2_7: cell 3: \"hasPolution\" is not true or false"},
        // An empty cell is not read for its colours or sprout flag.
        {cell(3, "\"soilID\": 0", "\"soilID\": \"0\""), ""},
        {withMember(small, "\"time\": \"soon\""), "lv2_7: \"time\" is not an integer: \"soon\""},
        {"[1, 2]", "lv2_7: not a JSON object"},
        {"{\"turn\": 3}", "lv2_7: \"soilList\" is missing"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto doc = parseLevel(c.doc, "lv2_7", kTemplates, &error);
        // The error starts out empty, so for a good document this also checks that the parser
        // leaves it alone.
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(doc.has_value(), c.message.empty()) << c.message;
    }
}

TEST(LevelValidationTest, CellsThirtyOneAndThirtyThreeMayHoldAnything) {
    std::string doc = fixture("level_small.json");
    // The fixture already has {} there; make them arrays and text too.
    std::size_t first = doc.find("{}");
    // Each replacement removes the first {} left in the text, so the search on the next line finds
    // the other cell although it starts from the beginning again.
    doc.replace(first, 2, "[1, 2, 3]");
    doc.replace(doc.find("{}"), 2, "\"nothing\"");
    std::string error;
    EXPECT_TRUE(parseLevel(doc, "lv1_1", kTemplates, &error)) << error;
}

}  // namespace
}  // namespace tw
