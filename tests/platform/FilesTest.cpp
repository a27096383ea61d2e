/*
 * Checks reading and writing on a real disk: what counts as a file, that a write either replaces
 * the target whole or leaves it alone, and that asset paths cannot lead out of their folder. Each
 * fixture test works in its own temporary directory, with data and assets side by side in it.
 * Files are often set up or read back with plain streams, so the class is not judged only by its
 * own methods. Directory listings after a write show any temporary file left behind.
 */
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;

// Goes round DiskFiles, so a fault there cannot hide itself. Binary mode keeps every byte as it
// is, and a file that cannot be opened reads as an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the test goes on.
void writeBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class DiskFilesTest : public testing::Test {
protected:
    // An empty directory name would turn the paths below into /data and /assets at the root of the
    // disk, so the fatal check stops the test before anything is created.
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        // The data path is given with a trailing slash and the assets path without one, to show
        // that the slash is dropped from dataDir().
        files_ = std::make_unique<DiskFiles>(dir_ + "/data/", dir_ + "/assets");
    }

    // The names in a directory, sorted, so leftover temporary files show.
    static std::vector<std::string> names(const std::string& dir) {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string data(const std::string& name) const { return files_->dataDir() + "/" + name; }

    // The order of these members matters: dir_ is read from temp_, so temp_ must be built first,
    // and files_ goes before the directory it works in.
    testing_support::TempDir temp_{"files"};
    const std::string dir_ = temp_.str();
    std::unique_ptr<DiskFiles> files_;
};

TEST_F(DiskFilesTest, CreatesTheDataDirectoryWithoutTrailingSlash) {
    EXPECT_EQ(files_->dataDir(), dir_ + "/data");
    EXPECT_TRUE(fs::is_directory(files_->dataDir()));
}

// A directory exists on disk but is not a file to read, so both calls treat it as missing. An
// empty file is there and reads as an empty string, which must not be confused with nullopt.
TEST_F(DiskFilesTest, MissingAndNonRegularFilesAreNotThere) {
    EXPECT_FALSE(files_->exists(data("missing")));
    EXPECT_EQ(files_->readFile(data("missing")), std::nullopt);
    EXPECT_FALSE(files_->exists(files_->dataDir()));
    EXPECT_EQ(files_->readFile(files_->dataDir()), std::nullopt);

    writeBytes(data("empty"), "");
    EXPECT_TRUE(files_->exists(data("empty")));
    EXPECT_EQ(files_->readFile(data("empty")), "");
}

TEST_F(DiskFilesTest, WriteAtomicCreatesAndReplacesLeavingNoTemporaryFiles) {
    // The length is given because the text starts with a NUL, which would otherwise end it at
    // once. The literal is split since the e of "end" would be read as part of the hex escape.
    std::string binary("\0\xff\r\n\x1a" "end", 8);
    std::string large(300 * 1024, 'w');  // several read chunks
    // The order is part of the test: "short" follows 300 KiB, so a write that did not cut the old
    // contents would leave a tail, and the last write must leave an empty file.
    const std::vector<std::string> contents = {"first version", binary, large, "short", ""};
    for (const auto& bytes : contents) {
        std::string error;
        ASSERT_TRUE(files_->writeAtomic(data("save.json"), bytes, &error)) << error;
        EXPECT_EQ(files_->readFile(data("save.json")), bytes);
        EXPECT_EQ(names(files_->dataDir()), std::vector<std::string>{"save.json"});
    }
}

// Each case fails for a different reason in the path. After each one the old file, the folder and
// its contents must be as before, with no temporary file beside them.
TEST_F(DiskFilesTest, FailedWriteReportsWhyAndKeepsTheOldFile) {
    writeBytes(data("plain"), "not a folder");
    fs::create_directories(data("folder/inside"));
    struct Case {
        const char* name;
        std::string path;
        const char* reason;  // the system's words for it
    };
    const std::vector<Case> cases = {
        {"parent is a regular file", data("plain/save.json"), "Not a directory"},
        {"parent is missing", data("nowhere/save.json"), "No such file or directory"},
        {"target is a folder", data("folder"), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(files_->writeAtomic(c.path, "new", &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(readBytes(data("plain")), "not a folder");
        EXPECT_EQ(names(files_->dataDir()), (std::vector<std::string>{"folder", "plain"}));
        EXPECT_EQ(names(data("folder")), std::vector<std::string>{"inside"});
    }
}

// Restores the file size limit and SIGXFSZ when the test ends.
class FileSizeLimit {
public:
    // Going over the limit normally raises SIGXFSZ, which ends the process. With the signal
    // ignored first, the write fails with an error instead. Only the soft limit is lowered, so it
    // can be raised again without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the old signal handling returns, so no write can meet the low
    // limit with the signal active again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// 64 KiB against a limit of 4096 bytes stops the write after it has begun. The inner block ends
// the limit before the checks, since it holds for the whole process and would also cut other
// files, such as a test log.
TEST_F(DiskFilesTest, WriteCutShortKeepsTheOldFile) {
    ASSERT_TRUE(files_->writeAtomic(data("save.json"), "old"));
    std::string error;
    {
        // Refuses the write part-way, as a full disk would.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(files_->writeAtomic(data("save.json"), std::string(64 * 1024, 'n'), &error));
    }
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(files_->readFile(data("save.json")), "old");
    EXPECT_EQ(names(files_->dataDir()), std::vector<std::string>{"save.json"});
}

TEST_F(DiskFilesTest, ReadAssetStaysInsideTheAssetsDirectory) {
    writeBytes(dir_ + "/assets/Level/lv1_1", "level one");
    writeBytes(dir_ + "/assets/..notes", "dots in a name");
    // This file really exists next to the assets folder, so a path that reached it would return
    // "outside". The nullopt in those cases therefore means refused, not missing.
    writeBytes(dir_ + "/secret", "outside");
    struct Case {
        std::string path;
        std::optional<std::string> expected;
    };
    // Only a whole ".." part is refused, so "..notes" is an ordinary name. "Level/../../secret"
    // starts inside the folder and climbs out later, which a look at the start of the path alone
    // would miss.
    const std::vector<Case> cases = {
        {"Level/lv1_1", "level one"},
        {"..notes", "dots in a name"},
        {"Level/missing", std::nullopt},
        {"Level", std::nullopt},
        {"", std::nullopt},
        {"../secret", std::nullopt},
        {"Level/../../secret", std::nullopt},
        {"Level/..", std::nullopt},
        {dir_ + "/secret", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(files_->readAsset(c.path), c.expected) << c.path;
}

TEST(WithoutBom, StripsOneLeadingMarkOnly) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string text;
        std::string expected;
    };
    // The mark is three bytes long. Two of them are ordinary text, a mark after the x stays, and
    // of two marks in a row only the first goes.
    const std::vector<Case> cases = {
        {bom + "{}", "{}"}, {"{}", "{}"}, {"", ""}, {bom, ""},
        {bom + bom + "x", bom + "x"}, {"\xEF\xBB", "\xEF\xBB"}, {"x" + bom, "x" + bom},
    };
    for (const auto& c : cases) EXPECT_EQ(withoutBom(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tw
