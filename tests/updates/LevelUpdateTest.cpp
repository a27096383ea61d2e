// The level update check and downloads against real HTTP servers on
// 127.0.0.1: the level service for the ordinary road, and a server of our own
// for answers a real service should never give. The real client runs under
// an App whose screens are bare scenes, stepped frame by frame.

#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "LevelServiceServer.h"
#include "board/SoilTemplates.h"
#include "data/LevelAccess.h"
#include "data/MapHandler.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Digest.h"
#include "play/PlayScene.h"
#include "screens/LevelScene.h"
#include "updates/LevelUpdate.h"
#include "support/TempDir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so the bytes reach the tests unchanged. A missing fixture is not reported
// here: it comes back as an empty string.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TARNWELL_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A usable level document whose "turn" tells the copies apart.
std::string levelWithTurn(const std::string& turn) {
    // The fixture must hold the text of `from` exactly, because a failed find makes replace throw
    // std::out_of_range. The new value is pasted in as given, so a caller can also make a document
    // the game refuses, as /invalid does with "1.5".
    std::string doc = fixture("level_small.json");
    const std::string from = "\"turn\": \"12\"";
    doc.replace(doc.find(from), from.size(), "\"turn\": \"" + turn + "\"");
    return doc;
}

// Returns nullopt for a file that cannot be opened, so a missing file is told apart from an empty
// one and never compares equal to an expected text.
std::optional<std::string> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates the parent folders first, so it works straight after a remove_all of the data folder. It
// replaces what the file held, and the temporary stream closes at the end of the statement, so the
// bytes can be read back at once.
void writeBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A set, because directory order is unspecified. Names with a leading dot are included, so a
// leftover temporary file makes a comparison fail. The iterator throws if the folder does not
// exist.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A server for hostile and awkward answers. Handlers read the shared state
// under the lock; a handler that stalls gives up by itself within seconds.
class TestServer {
public:
    // Registers every handler before the listening thread starts and returns only once the server
    // runs, so a test can send requests straight away. Most routes offer a usable level with one
    // thing wrong around it, so a refusal can be traced to that one thing.
    TestServer() {
        // One second, so that an idle connection the client keeps open does not hold a worker for
        // long when the server stops.
        server_.set_keep_alive_timeout(1);
        server_.Get("/kelpservices", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the lock is taken. The counter is atomic, so the test thread reads it
            // without the mutex.
            ++hits;
            // The test thread swaps the list and its status through setList while the server is
            // running, so both are read under one lock.
            std::lock_guard<std::mutex> lock(mutex_);
            res.status = listStatus;
            res.set_content(list, "application/json");
        });
        // Read without the lock, here and in the other handlers: `good` is filled before the
        // server starts and nothing writes it afterwards.
        server_.Get("/good", [this](const httplib::Request&, httplib::Response& res) { res.set_content(good, "text/plain"); });
        // The body is a level that would be accepted, so only the status can make the client
        // refuse it. The same goes for /500.
        server_.Get("/404", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(good, "text/plain");
        });
        server_.Get("/500", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(good, "text/plain");
        });
        server_.Get("/html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!DOCTYPE html><html><body>Not here</body></html>", "text/html");
        });
        server_.Get("/invalid", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(levelWithTurn("1.5"), "text/plain");
        });
        server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            // Still a usable level once the padding is ignored: only the size is wrong.
            res.set_content(good + std::string((1u << 20) + 1, ' '), "text/plain");
        });
        server_.Get("/big-chunked", [this](const httplib::Request&, httplib::Response& res) {
            // Chunked, so no length is announced and the client has to count what arrives. `sent`
            // lives in the closure and counts padding only: 32 pads of 64 KiB make exactly 2 MiB,
            // which is not yet over the mark, so the answer ends after the 33rd.
            res.set_chunked_content_provider("text/plain", [this, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                if (sent == 0) sink.write(good.data(), good.size());
                const std::string pad(64 * 1024, ' ');
                // The write fails once the client has hung up, and returning false then ends the
                // answer early.
                if (!sink.write(pad.data(), pad.size())) return false;
                sent += pad.size();
                if (sent > (2u << 20)) sink.done();
                return true;
            });
        });
        server_.Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
            // Announces the whole level, sends half of it and hangs up.
            res.set_content_provider(good.size(), "text/plain", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The library calls again with the offset moved on by the bytes written. The
                // second call, at half the level, returns false, which drops the connection before
                // the announced length is reached.
                if (offset > 0) return false;
                sink.write(good.data(), good.size() / 2);
                return true;
            });
        });
        server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            // A byte every 200 ms: far below the test's limit of 100 bytes a second.
            res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                // The offset grows by one with each call, so it also picks the next byte to send.
                // A false from pause means the server is closing, and the answer is abandoned so
                // that the destructor need not wait for the rest.
                if (offset >= good.size() || !pause(std::chrono::milliseconds(200))) return false;
                return sink.write(good.data() + offset, 1);
            });
        });
        // The digit is the number of further hops before /good. From /hop/5 the client is sent to
        // 4, 3, 2, 1, 0 and then /good, six redirects in all; /hop/4 takes five.
        server_.Get(R"(/hop/(\d))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            res.set_redirect(left > 0 ? "/hop/" + std::to_string(left - 1) : std::string("/good"));
        });
        server_.Get("/redirect-file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file://" + localLevel);
        });
        server_.Get("/gated", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test can see that the request has arrived while its
            // answer is still held back.
            ++gatedHits;
            waitFor([this] { return gateOpen; });
            res.set_content(good, "text/plain");
        });
        // Binding happens on this thread, so the port is known before the constructor returns and
        // url() can be used. The system picks a free port, which keeps tests from colliding.
        port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The order matters: stalled handlers are woken first, then the server is told to stop, then
    // the thread is joined. Without the wake-up, the join could wait until a gated handler gave up
    // by itself.
    ~TestServer() {
        {
            // Set under the mutex so that a handler between testing its condition and going to
            // sleep cannot miss the notification.
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // Body and status change under one lock, so a request gets either the old pair or the new one,
    // never a mix.
    void setList(const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> lock(mutex_);
        list = body;
        listStatus = status;
    }
    // The gate stays open for the rest of the server's life, so later requests to /gated are
    // answered without waiting.
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            gateOpen = true;
        }
        changed_.notify_all();
    }

    int port = -1;
    std::atomic<int> hits{0};  // list requests
    std::atomic<int> gatedHits{0};
    // Its turn of 42 differs from the fixture's 12 and from the 7 of the level already on disk in
    // the refusal test, so the bytes show which copy is in place.
    std::string good = levelWithTurn("42");
    std::string localLevel;  // a usable level on the local disk

private:
    // Waits for `time`; false when the server is closing meanwhile.
    bool pause(std::chrono::milliseconds time) {
        std::unique_lock<std::mutex> lock(mutex_);
        // With a predicate, wait_for returns the predicate's last value: true only if closing was
        // seen. A spurious wake-up just goes on waiting for the remaining time.
        return !changed_.wait_for(lock, time, [&] { return closing_; });
    }
    // Waits until `ready`, the server closes, or five seconds pass.
    void waitFor(const std::function<bool()>& ready) {
        // `ready` runs with the mutex held, so it may read the shared state directly but must not
        // take the lock again.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return closing_ || ready(); });
    }

    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string list;
    int listStatus = 200;
    bool gateOpen = false;
    bool closing_ = false;
};

// One element of a list answer.
std::string element(const std::string& version, const std::string& link, const std::string& level) {
    // Version and level go in as raw JSON, so the caller's quotes decide the type: 2 gives a
    // number and \"2\" a string. The link is put between quotes as it stands and must already be
    // escaped.
    return "{\"version\":" + version + ",\"link\":\"" + link + "\",\"level\":" + level + "}";
}

// Gives each test its own folder, an App with in-memory log and store but real files and HTTP, and
// at most one server of each kind. A test starts a check, steps frames until the scene's routines
// have ended, then looks at the folder, the store and the log.
class LevelUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "data");
        // The section and the counter of answered checks are static and outlive a test, so they
        // are put back here. A counter left over from earlier tests could reach the limit and stop
        // requests.
        SectionState::sectionID = 1;
        SectionState::checkLevelOnlineTime = 0;
        savedBase = LevelService::baseAddress;
        makeApp();
    }
    void TearDown() override {
        app.reset();  // drops the client's connections before the servers stop
        ownedServer.reset();
        ownedService.reset();
        // The address is shared by the whole process. LevelServiceSetting expects to find it
        // empty, so a test must not leave its own server's address behind.
        LevelService::baseAddress = savedBase;
    }

    // Also called in the middle of a test to begin again with an empty log and store. The data
    // folder is not touched, so files written earlier remain for the new App.
    void makeApp() {
        app.reset();
        Services services;
        auto logPtr = std::make_unique<MemoryLog>();
        auto storePtr = std::make_unique<MemoryStore>();
        // The raw pointers are taken before ownership moves into the App. They are good only as
        // long as that App lives, so after another makeApp the members must be read anew.
        log = logPtr.get();
        store = storePtr.get();
        services.log = std::move(logPtr);
        services.store = std::move(storePtr);
        services.files = std::make_unique<DiskFiles>((dir / "data").string(), (dir / "assets").string());
        services.http = std::make_unique<CurlHttp>();
        app = std::make_unique<App>(std::move(services));
        // The scenes build nothing, so none of them starts a check by itself. "Other" is there to
        // be a place to go when a test leaves a screen.
        for (const char* name : {"LevelScene", "PlayScene", "Other"}) app->scenes().registerScene(name, [](Scene&) {});
        app->openScene("LevelScene");
    }

    // Runs frames until `done` holds; bounded, so a hung request fails the
    // test instead of hanging it.
    bool runUntil(const std::function<bool()>& done) {
        // Game time advances by a sixtieth of a second per frame, while the sleep gives the real
        // network time to answer. 5000 frames of at least 2 ms allow ten seconds or more before
        // this gives up, and the result is the condition tested once more.
        for (int i = 0; i < 5000 && !done(); ++i) {
            app->frame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool runToEnd() {
        // The check and its downloads run as routines of the current scene, so none left means all
        // of them have finished, well or badly.
        return runUntil([this] { return app->scene()->routines().count() == 0; });
    }

    // Takes the address as an argument, leaving the shared one alone, and collects the results in
    // the fixture's needUpdateLevel. The context comes back by value, so a test can tighten its
    // limits before starting the check.
    LevelUpdateContext context(UpdateScreen screen, const std::string& base) {
        LevelUpdateContext ctx = levelUpdateContext(*app->scene(), screen, needUpdateLevel);
        ctx.baseAddress = base;
        return ctx;
    }

    // The fixture keeps ownership. The reference holds until TearDown, which drops the App first,
    // or until another call replaces the server.
    TestServer& makeServer() {
        ownedServer = std::make_unique<TestServer>();
        return *ownedServer;
    }

    testing_support::TempDir temp{"updates"};
    // Initialised from `temp`, so it has to stay declared after it.
    const fs::path dir = temp.path();
    std::unique_ptr<TestServer> ownedServer;
    std::unique_ptr<LevelServiceServer> ownedService;
    std::unique_ptr<App> app;
    MemoryLog* log = nullptr;
    MemoryStore* store = nullptr;
    std::vector<ServerLevel> needUpdateLevel;
    std::string savedBase;
};

TEST(ServerLevelTest, ConstructorCleansTheServiceTexts) {
    // The first three texts lose every quote and backslash. The link arrives as
    // "http:\/\/h\/a\\b.txt" with its quotes, and both backslashes between a and b go, which
    // leaves ab.txt.
    ServerLevel item("\"http:\\/\\/h\\/a\\\\b.txt\"", "\"2\"", "\"7\"", "lv1_\"3.txt", "ver_level1_\\2");
    EXPECT_EQ(item.link, "http://h/ab.txt");
    EXPECT_EQ(item.version, "2");
    EXPECT_EQ(item.level, "7");
    // Ours, never cleaned.
    EXPECT_EQ(item.fileName, "lv1_\"3.txt");
    EXPECT_EQ(item.versionkey, "ver_level1_\\2");
}

TEST(LevelServiceSetting, BaseAddressTakesOnlyWebAddresses) {
    const std::string saved = LevelService::baseAddress;
    EXPECT_EQ(saved, "");  // no service configured
    EXPECT_TRUE(LevelService::setBaseAddress("http://127.0.0.1:8080"));
    EXPECT_EQ(LevelService::checkUrl(LevelService::baseAddress, 3),
              "http://127.0.0.1:8080/kelpservices?method=getTarnwellMap&section=3");
    // A refused address returns false and leaves the former one in place, as the last comparison
    // shows. That comparison also shows the slash that setBaseAddress added at the end.
    EXPECT_FALSE(LevelService::setBaseAddress("file:///tmp/levels/"));
    EXPECT_FALSE(LevelService::setBaseAddress(""));
    EXPECT_EQ(LevelService::baseAddress, "http://127.0.0.1:8080/");
    LevelService::baseAddress = saved;
}

TEST_F(LevelUpdateTest, FreshInstallFetchesChangedLevelsOnceAndTheCatalogueUsesThem) {
    const fs::path service = dir / "service";
    // Levels 1 and 4 stand at version 1 and are not fetched even though nothing is recorded for
    // them. Level 3 has a file but no version line. That leaves 2 and 5, whose version 2.0 must
    // survive as text.
    writeBytes(service / "1/versions.txt", "# level version\n1 1\n2 3\n4 1\n5 2.0\n");
    for (int n = 1; n <= 5; ++n)
        writeBytes(service / "1" / ("lv1_" + std::to_string(n) + ".txt"), levelWithTurn(std::to_string(20 + n)));
    ownedService = std::make_unique<LevelServiceServer>(service.string());
    LevelServiceServer& server = *ownedService;
    // Port 0 asks the system for a free port, so the expected links further down are built from
    // server.port().
    ASSERT_GT(server.bind("127.0.0.1", 0), 0);
    server.start();
    LevelService::baseAddress = server.baseAddress();

    ASSERT_TRUE(startLevelUpdateCheck(*app->scene(), UpdateScreen::LevelSelect, needUpdateLevel));
    ASSERT_TRUE(runToEnd());

    const std::string links = "http://127.0.0.1:" + std::to_string(server.port()) + "/levels/1/";
    ASSERT_EQ(needUpdateLevel.size(), 2u);
    EXPECT_EQ(needUpdateLevel[0].link, links + "lv1_2.txt");  // the answer escapes its slashes
    EXPECT_EQ(needUpdateLevel[0].fileName, "lv1_2.txt");
    // File names count levels from 1 but version keys count positions from 0, so lv1_2.txt goes
    // with ver_level1_1.
    EXPECT_EQ(needUpdateLevel[0].versionkey, "ver_level1_1");
    EXPECT_EQ(needUpdateLevel[1].fileName, "lv1_5.txt");
    EXPECT_EQ(needUpdateLevel[1].versionkey, "ver_level1_4");
    EXPECT_EQ(namesIn(dir / "data"), (std::set<std::string>{"lv1_2.txt", "lv1_5.txt"}));
    EXPECT_EQ(readBytes(dir / "data/lv1_2.txt"), readBytes(service / "1/lv1_2.txt"));
    EXPECT_EQ(readBytes(dir / "data/lv1_5.txt"), readBytes(service / "1/lv1_5.txt"));
    EXPECT_EQ(store->getString("ver_level1_1", "-"), "3");
    EXPECT_EQ(store->getString("ver_level1_4", "-"), "2.0");
    // A level that was not fetched gets no recorded version either.
    EXPECT_EQ(store->getString("ver_level1_0", "-"), "-");
    EXPECT_EQ(log->lines, (std::vector<std::string>{
                              "request url " + server.baseAddress() + "kelpservices?method=getTarnwellMap&section=1",
                              "needUpdateLevel  2"}));
    EXPECT_EQ(SectionState::checkLevelOnlineTime, 1);

    // The recorded versions now match: nothing more to fetch.
    log->lines.clear();
    // The same list is passed in again with two entries in it and must come back empty, so a check
    // does not add to the results of the last one.
    ASSERT_TRUE(startLevelUpdateCheck(*app->scene(), UpdateScreen::LevelSelect, needUpdateLevel));
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(needUpdateLevel.empty());
    EXPECT_EQ(log->lines.back(), "needUpdateLevel  0");
    EXPECT_EQ(SectionState::checkLevelOnlineTime, 2);

    MemoryLog loadLog;
    // Loads the section as the game does, to show that the downloaded copies are picked up. The
    // list is static and counted from 0, so entries 1 and 4 are levels 2 and 5, with the turns 20
    // + 2 and 20 + 5 written above.
    MapHandler(static_cast<int>(soilTemplates().size())).load(1, app->files(), loadLog);
    ASSERT_EQ(MapHandler::jsonMapList.size(), 30u);
    EXPECT_TRUE(MapHandler::jsonMapList[1].fromStoredCopy);
    EXPECT_TRUE(MapHandler::jsonMapList[4].fromStoredCopy);
    EXPECT_FALSE(MapHandler::jsonMapList[0].fromStoredCopy);
    EXPECT_EQ(LevelAccess::getTurn(1), 22);
    EXPECT_EQ(LevelAccess::getTurn(4), 25);
}

TEST_F(LevelUpdateTest, PositionsNameLevelsAndVersionsCompareAsText) {
    TestServer& server = makeServer();
    const std::string good = server.url("/good");
    std::string escaped;
    // Writes each slash as \/, which JSON allows, so that the link must be unescaped before it can
    // be fetched.
    for (char c : good) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    // Position p is level p + 1 whatever "level" says; 2 and "2" are the same
    // version; an element short of a member is passed over.
    server.setList("{\"server_level\":[" + element("2", good, "\"30\"") + "," + element("\"3\"", escaped, "3") + "," +
                   element("4", escaped, "\"1\"") + ",{\"version\":\"9\",\"link\":\"" + good + "\"}," +
                   element("\"2\"", good, "5") + "]}");
    // Positions 0 and 1 match what is recorded and are skipped, position 2 has no record, position
    // 3 lacks its level, and position 4 offers 2 against 2.0. So only levels 3 and 5 are fetched.
    store->setString("ver_level1_0", "2");
    store->setString("ver_level1_1", "3");
    store->setString("ver_level1_4", "2.0");  // differs as text: fetched again

    ASSERT_TRUE(startLevelUpdateCheck(context(UpdateScreen::LevelSelect, server.url("/"))));
    ASSERT_TRUE(runToEnd());

    ASSERT_EQ(needUpdateLevel.size(), 2u);
    EXPECT_EQ(needUpdateLevel[0].link, good);
    // The level text is kept as the service sent it, although the file written for this element is
    // lv1_3.txt.
    EXPECT_EQ(needUpdateLevel[0].level, "1");
    EXPECT_EQ(namesIn(dir / "data"), (std::set<std::string>{"lv1_3.txt", "lv1_5.txt"}));
    EXPECT_EQ(readBytes(dir / "data/lv1_3.txt"), server.good);
    EXPECT_EQ(store->getString("ver_level1_2", "-"), "4");
    // The incomplete element records nothing but still takes up its position, which is why the one
    // after it is level 5 and not level 4.
    EXPECT_EQ(store->getString("ver_level1_3", "-"), "-");
    EXPECT_EQ(store->getString("ver_level1_4", "-"), "2");
    EXPECT_TRUE(log->contains("element 3 lacks"));
}

// However long the list, only the 30 levels of a section are fetched; and
// the temporary files of downloads cut short are gone after the check.
TEST_F(LevelUpdateTest, LongListFetchesOnlyThePlayedLevelsAndTheCheckClearsLeftTemporaries) {
    TestServer& server = makeServer();
    std::string list = "{\"server_level\":[";
    for (int p = 0; p < 300; ++p) list += (p ? "," : "") + element("\"2\"", server.url("/good"), std::to_string(p + 1));
    server.setList(list + "]}");
    // Near misses that must stay: no leading dot, not a level file, an ending shorter than six
    // characters, and an unrelated name.
    const std::set<std::string> kept = {"lv1_3.txt.tmp-AbC123", ".share.png.tmp-AbC123", ".lv1_3.txt.tmp-short", "notes"};
    for (const std::string& name : kept) writeBytes(dir / "data" / name, "kept");
    // Both have the full shape of a temporary: a leading dot, a level file name, .tmp- and six
    // characters. The second belongs to section 4, so the clearing is not limited to the section
    // being checked.
    for (const char* name : {".lv1_3.txt.tmp-AbC123", ".lv4_30.txt.tmp-x9Y8z7"}) writeBytes(dir / "data" / name, "{\"soil");

    ASSERT_TRUE(startLevelUpdateCheck(context(UpdateScreen::LevelSelect, server.url("/"))));
    ASSERT_TRUE(runToEnd());

    std::set<std::string> expected = kept;
    for (int n = 1; n <= 30; ++n) expected.insert("lv1_" + std::to_string(n) + ".txt");
    EXPECT_EQ(namesIn(dir / "data"), expected);
    EXPECT_EQ(needUpdateLevel.size(), 30u);
    EXPECT_EQ(store->getString("ver_level1_29", "-"), "2");
    // Keys count from 0, so 29 is the thirtieth and last level fetched, and 30 would be the first
    // one beyond it.
    EXPECT_EQ(store->getString("ver_level1_30", "-"), "-");
    EXPECT_TRUE(log->contains("lists 300 levels"));
}

TEST_F(LevelUpdateTest, NoServiceConfiguredAsksNoneAndSaysNothing) {
    LevelService::baseAddress = "";
    std::vector<ServerLevel> list;
    for (UpdateScreen screen : {UpdateScreen::LevelSelect, UpdateScreen::PlayScreen})
        EXPECT_FALSE(startLevelUpdateCheck(*app->scene(), screen, list));
    // No routine was started at all, so nothing can ask later on; the frames that follow confirm
    // that the log stays empty.
    EXPECT_EQ(app->scene()->routines().count(), 0u);
    app->advance(0.2);
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(LevelUpdateTest, NoRequestOnceSixChecksWereAnswered) {
    TestServer& server = makeServer();
    server.setList("{\"server_level\":[]}");
    SectionState::checkLevelOnlineTime = 6;
    for (UpdateScreen screen : {UpdateScreen::LevelSelect, UpdateScreen::PlayScreen})
        EXPECT_FALSE(startLevelUpdateCheck(context(screen, server.url("/"))));
    app->advance(0.2);
    EXPECT_EQ(server.hits, 0);
    EXPECT_TRUE(log->lines.empty());

    // The sixth answer is still allowed.
    SectionState::checkLevelOnlineTime = 5;
    // The counter stands at five when the check starts, which is under the limit, and the answer
    // brings it to six.
    ASSERT_TRUE(startLevelUpdateCheck(context(UpdateScreen::PlayScreen, server.url("/"))));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(server.hits, 1);
    EXPECT_EQ(log->lines, std::vector<std::string>{"checkLevelOnlineTime  6"});
}

TEST_F(LevelUpdateTest, LeavingMidDownloadRecordsNothingAndThePlayScreenFindsTheLevelAgain) {
    TestServer& server = makeServer();
    const std::string gated = server.url("/gated");
    server.setList("{\"server_level\":[" + element("\"2\"", gated, "1") + "]}");

    ASSERT_TRUE(startLevelUpdateCheck(context(UpdateScreen::LevelSelect, server.url("/"))));
    // Waits until the download has reached the server. Leaving sooner would test a request that
    // was never sent.
    ASSERT_TRUE(runUntil([&] { return server.gatedHits > 0; }));
    EXPECT_EQ(SectionState::checkLevelOnlineTime, 1);  // the check itself was answered
    // The scene changes on the next frame, and the gate opens only after that, so the answer
    // arrives when the scene that asked for it has gone.
    app->loadScene("Other");
    app->frame(1.0f / 60.0f);
    server.openGate();
    app->advance(0.3);
    EXPECT_TRUE(namesIn(dir / "data").empty());
    EXPECT_EQ(store->getString("ver_level1_0", "-"), "-");

    app->loadScene("PlayScene");
    app->frame(1.0f / 60.0f);
    log->lines.clear();
    // Nothing was recorded for the level, so it still counts as changed and is fetched again. The
    // gate is open by now, so this download ends at once.
    ASSERT_TRUE(startLevelUpdateCheck(context(UpdateScreen::PlayScreen, server.url("/"))));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(readBytes(dir / "data/lv1_1.txt"), server.good);
    EXPECT_EQ(store->getString("ver_level1_0", "-"), "2");
    // The downloads start in the step that counts the answer, just before it does.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"request url " + gated, "checkLevelOnlineTime  2"}));
}

// The real level select and play screen start their checks as they open,
// each with its own lines, and the counter carries over from one to the next.
TEST_F(LevelUpdateTest, BothScreensCheckWhenTheyOpen) {
    TestServer& server = makeServer();
    server.setList("{\"server_level\":[]}");
    // The real scenes take the address from this shared setting when they open, so it has to be
    // set before either is loaded.
    LevelService::baseAddress = server.url("/");
    registerLevelScene(*app);
    registerPlayScene(*app);
    const std::string listUrl = server.url("/") + "kelpservices?method=getTarnwellMap&section=1";

    log->lines.clear();
    app->loadScene("LevelScene");
    app->frame(1.0f / 60.0f);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(server.hits, 1);
    EXPECT_TRUE(log->contains("request url " + listUrl));
    EXPECT_EQ(SectionState::checkLevelOnlineTime, 1);

    log->lines.clear();
    app->loadScene("PlayScene");
    app->frame(1.0f / 60.0f);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(server.hits, 2);
    EXPECT_TRUE(log->contains("checkLevelOnlineTime  2"));
}

TEST_F(LevelUpdateTest, HostileAnswersChangeNothing) {
    TestServer& server = makeServer();
    // Set before the first request, because the redirect handler reads it without the lock. The
    // file holds a usable level, so a refusal cannot be put down to its contents.
    server.localLevel = (dir / "local.txt").string();
    writeBytes(server.localLevel, server.good);
    const std::string original = levelWithTurn("7");
    const auto oneLevel = [&](const std::string& link) {
        return "{\"server_level\":[" + element("\"2\"", link, "1") + "]}";
    };
    // The good body announced with a hash: its own, or another one.
    const auto hashedLevel = [&](const std::string& sha256) {
        std::string e = element("\"2\"", server.url("/good"), "1");
        // Inserts before the closing brace, so the element ends in ,"sha256":"..."} and stays
        // valid JSON.
        e.insert(e.size() - 1, ",\"sha256\":\"" + sha256 + "\"");
        return "{\"server_level\":[" + e + "]}";
    };

    struct Case {
        std::string name;
        std::string list;
        int listStatus;
        std::string logged;  // part of the line that says why
    };
    // Each case names the reason it expects in the log. Without that, a level refused for some
    // other cause, such as a failed connection, would pass unnoticed.
    const std::vector<Case> cases = {
        {"404 with a level body", oneLevel(server.url("/404")), 200, "HTTP status 404"},
        {"500 with a level body", oneLevel(server.url("/500")), 200, "HTTP status 500"},
        {"200 HTML page", oneLevel(server.url("/html")), 200, "not JSON"},
        {"level that fails validation", oneLevel(server.url("/invalid")), 200, "\"turn\""},
        {"over the cap, announced", oneLevel(server.url("/big")), 200, "Maximum file size exceeded"},
        {"over the cap, unannounced", oneLevel(server.url("/big-chunked")), 200, "larger than 1048576 bytes"},
        {"cut off mid-way", oneLevel(server.url("/cut")), 200, "transfer closed"},
        {"trickle under the low-speed limit", oneLevel(server.url("/trickle")), 200, "too slow"},
        {"six redirects", oneLevel(server.url("/hop/5")), 200, "Maximum (5) redirects"},
        {"redirect to file://", oneLevel(server.url("/redirect-file")), 200, "Protocol \"file\" not supported"},
        {"file:// link", oneLevel("file://" + server.localLevel), 200, "only http and https"},
        {"gopher link", oneLevel("gopher://127.0.0.1:1/x"), 200, "only http and https"},
        {"list that is not JSON", "<html>{\"server_level\":[", 200, "not JSON"},
        {"list with an error status", oneLevel(server.url("/good")), 503, "HTTP status 503"},
        {"server_level not an array", "{\"server_level\":{\"0\":1}}", 200, "not an array"},
        {"body unlike its hash", hashedLevel(sha256Hex(server.good + " ")), 200, "SHA-256"},
        {"hash that is no hash", hashedLevel("abc"), 200, "not 64 hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same folder, a new log and a new store, so neither files nor
        // log lines from an earlier case can decide this one.
        fs::remove_all(dir / "data");
        writeBytes(dir / "data/lv1_1.txt", original);
        makeApp();
        // The lists offer version 2. Any difference from the recorded text counts as a change, so
        // the download is tried although 2 is the lower number.
        store->setString("ver_level1_0", "5");
        server.setList(c.list, c.listStatus);
        // Reset for each case: there are more cases than the six answers allowed, and later ones
        // would otherwise send no request.
        SectionState::checkLevelOnlineTime = 0;

        LevelUpdateContext ctx = context(UpdateScreen::PlayScreen, server.url("/"));
        // The trickle sends about five bytes a second, far under 100, so it is given up after
        // roughly one second. The total of 8 seconds stays below the ten or more that runUntil
        // allows, so a slow transfer ends by the client's own limit.
        ctx.fileLimits.lowSpeedBytesPerSecond = 100;
        ctx.fileLimits.lowSpeedSeconds = 1;
        ctx.fileLimits.totalTimeoutMs = 8000;
        ASSERT_TRUE(startLevelUpdateCheck(ctx));
        ASSERT_TRUE(runToEnd());

        // The check counts as answered even when the list has an error status or is not JSON.
        EXPECT_EQ(SectionState::checkLevelOnlineTime, 1);
        EXPECT_EQ(readBytes(dir / "data/lv1_1.txt"), original);
        EXPECT_EQ(store->getString("ver_level1_0", "-"), "5");
        // Also shows that a download that failed part of the way leaves no temporary file behind.
        EXPECT_EQ(namesIn(dir / "data"), std::set<std::string>{"lv1_1.txt"});
        bool said = false;
        for (const auto& line : log->lines) said = said || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(said) << ::testing::PrintToString(log->lines);
    }

    // The same harness does replace the level when the answer is good.
    server.setList(oneLevel(server.url("/hop/4")));
    SectionState::checkLevelOnlineTime = 0;
    ASSERT_TRUE(startLevelUpdateCheck(context(UpdateScreen::PlayScreen, server.url("/"))));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(readBytes(dir / "data/lv1_1.txt"), server.good);
    EXPECT_EQ(store->getString("ver_level1_0", "-"), "2");

    // And with its own hash, written in either case.
    std::string upper = sha256Hex(server.good);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may have.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& hash : {sha256Hex(server.good), upper}) {
        SCOPED_TRACE(hash);
        fs::remove_all(dir / "data");
        writeBytes(dir / "data/lv1_1.txt", original);
        // The App is rebuilt because the download before recorded version 2. With that in the
        // store the offer would match and nothing would be fetched.
        makeApp();
        store->setString("ver_level1_0", "5");
        server.setList(hashedLevel(hash));
        SectionState::checkLevelOnlineTime = 0;
        ASSERT_TRUE(startLevelUpdateCheck(context(UpdateScreen::PlayScreen, server.url("/"))));
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(readBytes(dir / "data/lv1_1.txt"), server.good);
        EXPECT_EQ(store->getString("ver_level1_0", "-"), "2");
    }
}

}  // namespace
}  // namespace tw
