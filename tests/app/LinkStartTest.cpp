// How the game starts from a puzzle link, and takes one while it runs: the
// whole game's screens on the shipped levels, headless, started the way the
// desktop, the web page and the driver start it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Scenes.h"
#include "data/Constant.h"
#include "data/SectionState.h"
#include "design/LevelCode.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "screens/MenuScript.h"
#include "support/NodeAt.h"
#include "support/TempDir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

// A memory store that remembers every key written to it, so a test can say
// what a start stored.
class WatchedStore final : public Store {
public:
    explicit WatchedStore(std::set<std::string>& written) : written_(written) {}
    int getInt(const std::string& key, int fallback) override { return inner_.getInt(key, fallback); }
    void setInt(const std::string& key, int value) override {
        written_.insert(key);
        inner_.setInt(key, value);
    }
    std::string getString(const std::string& key, const std::string& fallback) override {
        return inner_.getString(key, fallback);
    }
    void setString(const std::string& key, const std::string& value) override {
        written_.insert(key);
        inner_.setString(key, value);
    }
    bool flush() override { return true; }

private:
    MemoryStore inner_;
    std::set<std::string>& written_;
};

// A generated level's code: a real link as a share gives it.
std::string goodCode(std::uint64_t seed = 5) { return design::encodeGenerated({"section", 1, seed}); }

class LinkStartTest : public ::testing::Test {
protected:
    ~LinkStartTest() override { app.reset(); }

    /// Starts the game as its front-ends do, on a fresh store where the
    /// terms were accepted or not, with `playCode` as the link it was
    /// opened by (none when absent).
    void start(bool termsAccepted, const std::optional<std::string>& playCode) {
        app.reset();
        PlayRequest::playSection();
        LinkStart::waitsForTerms = false;
        MenuScript::startMessage.clear();
        SectionState::sectionID = 0;
        written.clear();
        Services sv;
        sv.files = std::make_unique<DiskFiles>(temp.str(), fs::path(TARNWELL_LEVELS).parent_path().string());
        auto lg = std::make_unique<MemoryLog>();
        log = lg.get();
        sv.log = std::move(lg);
        auto st = std::make_unique<WatchedStore>(written);
        if (termsAccepted) st->setInt(SavedKeys::TERMS_ACCEPTED, 1);
        sv.store = std::move(st);
        written.clear();
        app = std::make_unique<App>(std::move(sv));
        registerGameScenes(*app);
        const std::string scene = startScene(*app, playCode);
        SectionState::currentSection(app->store());
        app->openScene(scene);
        frames(3);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->frame(kFrame);
    }
    std::string current() { return app->scene() ? app->scene()->name() : std::string{}; }
    Node* node(const std::string& path) { return app->scene()->root().findPath(path); }
    /// The menu's toast text while it is shown, "" otherwise.
    std::string toast() {
        Node* t = node("toast");
        return t && t->isShown() ? testing_support::nodeAt(*t, "msg").label->text : std::string{};
    }
    void tap(const std::string& path) {
        ASSERT_TRUE(app->tapPath(path)) << "no node " << path;
        frames(3);
    }

    testing_support::TempDir temp{"links"};
    std::unique_ptr<App> app;
    MemoryLog* log = nullptr;
    std::set<std::string> written;
};

// A good link, terms accepted: straight to the play screen, the link's
// puzzle asked for.
TEST_F(LinkStartTest, GoodLinkOpensThePlayScreenWithItsPuzzle) {
    const std::string code = goodCode();
    const auto expected = linkRequest(code);
    ASSERT_TRUE(expected);
    start(true, code);
    EXPECT_EQ(current(), "PlayScene");
    EXPECT_EQ(PlayRequest::current.kind, PuzzleKind::Link);
    EXPECT_EQ(PlayRequest::current.code, code);
    EXPECT_EQ(design::levelText(PlayRequest::current.level), design::levelText(expected->level));
}

// A first start from a link still shows the terms; the puzzle opens once
// they are accepted, and not before.
TEST_F(LinkStartTest, TermsComeFirstThenThePuzzle) {
    const std::string code = goodCode();
    start(false, code);
    EXPECT_EQ(current(), "MenuScene");
    ASSERT_NE(node("terms"), nullptr);
    EXPECT_TRUE(node("terms")->isShown());
    EXPECT_EQ(PlayRequest::current.code, code);
    frames(30);
    EXPECT_EQ(current(), "MenuScene");
    tap("terms/accept");
    EXPECT_EQ(current(), "PlayScene");
    EXPECT_EQ(PlayRequest::current.kind, PuzzleKind::Link);
    EXPECT_EQ(app->store().getInt(SavedKeys::TERMS_ACCEPTED, 0), 1);
}

// Any code that does not read opens the menu with the one message, logs
// why, asks for no puzzle and stores nothing a start without a link would
// not.
TEST_F(LinkStartTest, BadLinkOpensTheMenuWithTheMessage) {
    start(true, std::nullopt);
    const std::set<std::string> plainStart = written;
    std::string good = goodCode();
    std::string flipped = good;
    flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
    for (const std::string& code : {std::string(), std::string("hello"), good.substr(0, good.size() - 2), flipped,
                                    "~" + good.substr(1), std::string(5000, 'A')}) {
        SCOPED_TRACE(code.substr(0, 40));
        start(true, code);
        EXPECT_EQ(current(), "MenuScene");
        EXPECT_EQ(toast(), design::kBadCodeText);
        EXPECT_TRUE(log->contains("the puzzle link was not opened: ")) << (log->lines.empty() ? "" : log->lines[0]);
        EXPECT_EQ(PlayRequest::current.kind, PuzzleKind::Section);
        EXPECT_EQ(written, plainStart);
        // Said once: the menu opened again is quiet.
        app->openScene("MenuScene");
        EXPECT_EQ(toast(), "");
    }
}

// While the game runs (the page's address changed): a good link replaces
// whatever screen is shown with its puzzle, a bad one brings the menu and
// its message, and the newest link counts, even while the terms wait.
TEST_F(LinkStartTest, LinksWhileRunningOpenLikeAtTheStart) {
    start(true, std::nullopt);
    tap("menu/sections");
    ASSERT_EQ(current(), "SectionScene");
    openLink(*app, goodCode(7));
    frames(2);
    EXPECT_EQ(current(), "PlayScene");
    EXPECT_EQ(PlayRequest::current.code, goodCode(7));
    openLink(*app, "damaged");
    frames(2);
    EXPECT_EQ(current(), "MenuScene");
    EXPECT_EQ(toast(), design::kBadCodeText);

    start(false, goodCode());
    openLink(*app, "damaged");
    frames(2);
    tap("terms/accept");
    EXPECT_EQ(current(), "MenuScene");
    openLink(*app, goodCode(9));
    frames(2);
    EXPECT_EQ(current(), "PlayScene");
    EXPECT_EQ(PlayRequest::current.code, goodCode(9));
}

}  // namespace
}  // namespace tw
