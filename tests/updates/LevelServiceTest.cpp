// The level makers' service: its manifest, its answer, and the requests it
// refuses, asked through the game's own HTTP client on 127.0.0.1.

#include <gtest/gtest.h>

#include <sstream>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LevelServiceServer.h"
#include "platform/Digest.h"
#include "platform/Http.h"
#include "support/TempDir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

TEST(LevelServiceManifest, ReadsPairsAndNamesTheBadLine) {
    std::string error;
    auto versions = parseVersions("# published\n\n3 2   # fixed the door\n1 1.5\n", &error);
    ASSERT_TRUE(versions) << error;
    EXPECT_EQ(*versions, (LevelVersions{{1, "1.5"}, {3, "2"}}));

    struct Bad {
        std::string text;
        std::string why;
    };
    // Levels run from 1 to 30, so 0 and 31 sit just outside at either end. The version ends up
    // between quotes in the list answer, where a quote or a backslash would change the JSON.
    const std::vector<Bad> bad = {
        {"1 2\n4\n", "line 2: a level number needs a version"},
        {"1 2 3\n", "line 1: more than"},
        {"0 2\n", "not a level number"},
        {"31 2\n", "not a level number"},
        {"../1 2\n", "not a level number"},
        {"1 \"2\"\n", "quotes"},
        {"2 a\\b\n", "backslashes"},
        {"2 3\n2 4\n", "named twice"},
    };
    for (const Bad& b : bad) {
        // The string is reused by every entry; clearing it keeps an earlier message from passing
        // for this one.
        error.clear();
        EXPECT_FALSE(parseVersions(b.text, &error)) << b.text;
        EXPECT_NE(error.find(b.why), std::string::npos) << b.text << " -> " << error;
    }
}

TEST(LevelServiceAnswer, CoversEveryLevelUpToTheLastNamedWithEscapedLinks) {
    // A reader takes the position in the list for the level, so gaps must be filled: with only
    // level 2 named, level 1 is still listed, at version 1. This form of the call gets no file
    // contents and writes no sha256 member.
    EXPECT_EQ(levelListAnswer(2, {{2, "4"}}, "http://h:1"),
              "{\"server_level\":["
              "{\"version\":\"1\",\"link\":\"http:\\/\\/h:1\\/levels\\/2\\/lv2_1.txt\",\"level\":1},"
              "{\"version\":\"4\",\"link\":\"http:\\/\\/h:1\\/levels\\/2\\/lv2_2.txt\",\"level\":2}]}");
    EXPECT_EQ(levelListAnswer(1, {}, "http://h:1"), "{\"server_level\":[]}");
}

// Runs the real server on a loopback port over a folder with one published level, and puts
// secret.txt beside the section folder, where no request may reach it.
class LevelServiceServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path would make the writes below land in the working directory.
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "1");
        std::ofstream(dir / "1/versions.txt") << "1 3\n";
        std::ofstream(dir / "1/lv1_1.txt", std::ios::binary) << "LEVEL ONE";
        std::ofstream(dir / "secret.txt") << "secret";
        server = std::make_unique<LevelServiceServer>(dir.string());
        // Port 0 lets the system pick a free one; the tests read it back through port() and
        // baseAddress().
        ASSERT_GT(server->bind("127.0.0.1", 0), 0);
        server->start();
    }
    void TearDown() override {
        http.reset();
        server->stop();
    }

    // Paths are given without a leading slash, because the base address already ends in one.
    // Polling runs for at least four seconds, 2000 rounds of 2 ms, and then the expectation fails
    // instead of the test hanging.
    std::shared_ptr<HttpRequest> get(const std::string& path) {
        auto request = http->get(server->baseAddress() + path);
        for (int i = 0; i < 2000 && !request->finished(); ++i) {
            http->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(request->finished()) << path;
        return request;
    }

    testing_support::TempDir temp{"service"};
    const fs::path dir = temp.path();
    std::unique_ptr<LevelServiceServer> server;
    std::unique_ptr<Http> http = std::make_unique<CurlHttp>();
};

TEST_F(LevelServiceServerTest, AnnouncesLinksToItselfAndServesThem) {
    auto list = get("kelpservices?method=getTarnwellMap&section=1");
    ASSERT_TRUE(list->succeeded()) << list->error();
    const std::string link = "http:\\/\\/127.0.0.1:" + std::to_string(server->port()) + "\\/levels\\/1\\/lv1_1.txt";
    EXPECT_EQ(list->text(), "{\"server_level\":[{\"version\":\"3\",\"link\":\"" + link + "\",\"level\":1,\"sha256\":\"" +
                                sha256Hex("LEVEL ONE") + "\"}]}");

    auto level = get("levels/1/lv1_1.txt");
    ASSERT_TRUE(level->succeeded()) << level->error();
    EXPECT_EQ(level->body(), "LEVEL ONE");

    // A section without a manifest has nothing new.
    auto empty = get("kelpservices?method=getTarnwellMap&section=4");
    EXPECT_EQ(empty->text(), "{\"server_level\":[]}");
}

TEST_F(LevelServiceServerTest, RefusesEverythingElse) {
    // Section 4 above gets an empty list, while 5 is refused. The level names must match exactly:
    // section 2's level in section 1's folder, a padded 01 and a level with no file are all turned
    // away, as is the manifest itself.
    for (const char* path : {"kelpservices?method=getTarnwellMap&section=5", "kelpservices?method=getTarnwellMap&section=..",
                             "kelpservices?method=other&section=1", "kelpservices?method=getTarnwellMap",
                             "levels/1/lv2_1.txt", "levels/1/../secret.txt", "levels/1/%2e%2e%2fsecret.txt",
                             "levels/1/lv1_01.txt", "levels/1/lv1_2.txt", "levels/1/versions.txt", "secret.txt"}) {
        auto r = get(path);
        EXPECT_FALSE(r->succeeded()) << path;
        // A status of 400 or more shows that the server answered and refused; a failed connection
        // would not give one.
        EXPECT_GE(r->status(), 400) << path;
        EXPECT_TRUE(r->body().empty()) << path;
    }
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

class LevelExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root.empty());
        level = readAll(std::string(TARNWELL_FIXTURES) + "/level_small.json");
    }

    bool exportTo(const std::string& base, std::string* why) {
        return exportSite((root / "in").string(), (root / "out").string(), base, why);
    }

    testing_support::TempDir temp{"export"};
    const fs::path root = temp.path();
    std::string level;
};

TEST_F(LevelExportTest, WritesListsAndVersionedBodiesWithTheirHashes) {
    // Level 2 is left out on purpose: the list must still hold its place, at version 1 with no
    // hash, and no body is written for it. The extra newline in level 3 leaves the JSON valid but
    // changes its hash, so swapped bodies or hashes would show.
    writeAll(root / "in/1/versions.txt", "1 3\n3 2b\n");
    writeAll(root / "in/1/lv1_1.txt", level);
    writeAll(root / "in/1/lv1_3.txt", level + "\n");
    std::string why;
    ASSERT_TRUE(exportTo("https://cdn.example/tarnwell", &why)) << why;

    const std::string base = "https://cdn.example/tarnwell/levels/1/";
    EXPECT_EQ(readAll(root / "out/lists/1.json"),
              levelListAnswer({{1, "3", base + "lv1_1.v3.txt", sha256Hex(level)},
                               {2, "1", base + "lv1_2.v1.txt", ""},
                               {3, "2b", base + "lv1_3.v2b.txt", sha256Hex(level + "\n")}}));
    EXPECT_EQ(readAll(root / "out/levels/1/lv1_1.v3.txt"), level);
    EXPECT_EQ(readAll(root / "out/levels/1/lv1_3.v2b.txt"), level + "\n");
    EXPECT_FALSE(fs::exists(root / "out/levels/1/lv1_2.v1.txt"));  // the game keeps its own copy
    for (const char* empty : {"2", "3", "4"})
        EXPECT_EQ(readAll(root / "out/lists" / (std::string(empty) + ".json")), "{\"server_level\":[]}");

    // A new version gets a new address; the old body stays for lists that
    // caches still hold.
    writeAll(root / "in/1/versions.txt", "1 4\n3 2b\n");
    // The output folder is not emptied between the two exports. This base ends in a slash and the
    // earlier one did not; both are accepted.
    ASSERT_TRUE(exportTo("https://cdn.example/tarnwell/", &why)) << why;
    EXPECT_NE(readAll(root / "out/lists/1.json").find("lv1_1.v4.txt"), std::string::npos);
    EXPECT_TRUE(fs::exists(root / "out/levels/1/lv1_1.v4.txt"));
    EXPECT_TRUE(fs::exists(root / "out/levels/1/lv1_1.v3.txt"));
}

TEST_F(LevelExportTest, RefusesWhatWouldReachPlayersBrokenAndWritesNothing) {
    struct Case {
        std::string name, manifest, body, base, why;
    };
    // The version becomes part of a file name, as in lv1_1.v3.txt, so a slash in it would lead to
    // another folder. Only lv1_1.txt is written below, which leaves level 5 announced without a
    // body.
    const std::vector<Case> cases = {
        {"a base that is not a web address", "1 2\n", level, "ftp://cdn.example/", "http or https"},
        {"a version that leaves its folder", "1 ../../x\n", level, "https://cdn.example/", "cannot name a file"},
        {"a version with a slash", "1 a/b\n", level, "https://cdn.example/", "cannot name a file"},
        {"an announced level without its file", "1 2\n5 2\n", level, "https://cdn.example/", "lv1_5.txt: announced"},
        {"a body the game would refuse", "1 2\n", "{\"soilList\": []", "https://cdn.example/", "lv1_1.txt"},
        {"a bad manifest", "1\n", level, "https://cdn.example/", "versions.txt: line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the temporary folder itself; writeAll makes it again with its parents.
        fs::remove_all(root);
        writeAll(root / "in/1/versions.txt", c.manifest);
        writeAll(root / "in/1/lv1_1.txt", c.body);
        writeAll(root / "out/lists/1.json", "published before");
        std::string why;
        EXPECT_FALSE(exportTo(c.base, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(readAll(root / "out/lists/1.json"), "published before");
        // Holds even where level 1 is good and only level 5 is at fault, so every check has to
        // come before the first write.
        EXPECT_FALSE(fs::exists(root / "out/levels"));
    }
}

}  // namespace
}  // namespace tw
