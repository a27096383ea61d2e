#pragma once
// A headless app for the menu screens: memory store and log, recording
// audio and browser, a fixed screen, a seeded random source and a disk
// files service over temporary directories holding the first level of each
// section, and a clock held on an evening west of UTC, where the player's
// date (kToday) is a day behind UTC's. Screens of other parts of the game
// are empty stand-ins, so navigation is checked by the name of the screen
// that opened.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "board/PlayState.h"
#include "data/Date.h"
#include "data/MapHandler.h"
#include "data/SectionState.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "screens/DailyScene.h"
#include "screens/LevelScene.h"
#include "screens/MenuScene.h"
#include "screens/MenuScript.h"
#include "screens/MoreScene.h"
#include "screens/SectionScene.h"
#include "screens/StatsScene.h"
#include "support/NodeAt.h"
#include "support/TempDir.h"

namespace tw::testing {

namespace fs = std::filesystem;
inline constexpr float kFrame = 1.0f / 60.0f;
/// The player's date on the fixture's clock: 21:00 in New York, 02:00 of
/// the next day in UTC.
inline constexpr Date kToday{2027, 3, 14};
inline constexpr int kClockOffsetMinutes = -300;

class ScreensFixture : public ::testing::Test {
public:
    ScreensFixture() {
        fs::create_directories(root / "data");
        fs::create_directories(root / "assets" / "Level");
        for (int s = 1; s <= 4; ++s)
            fs::copy_file(fs::path(TARNWELL_FIXTURES) / "level_small.json",
                          root / "assets" / "Level" / levelName(s, 1));
    }
    ~ScreensFixture() override {
        app.reset();
    }

    /// A fresh app and run: the cross-screen state back at its start values.
    /// `persistent` replaces the memory store (the app owns it).
    void makeApp(std::unique_ptr<Store> persistent = nullptr, std::unique_ptr<Random> rnd = nullptr,
                 int screenW = 720, int screenH = 1280) {
        app.reset();
        SectionState::sectionID = 0;
        SectionState::checkLevelOnlineTime = 0;
        PlayState::selectedLevel = 0;
        MenuScript::toldNotSaving = false;
        MenuScript::toldSetAside = false;
        MapHandler::jsonMapList.clear();
        MapHandler::loadedSection = 0;
        PlayRequest::playSection();

        Services sv;
        sv.files = std::make_unique<DiskFiles>((root / "data").string(), (root / "assets").string());
        auto lg = std::make_unique<MemoryLog>();
        auto au = std::make_unique<RecordingAudio>();
        auto br = std::make_unique<RecordingBrowser>();
        auto sc = std::make_unique<FixedScreen>(screenW, screenH);
        log = lg.get();
        audio = au.get();
        browser = br.get();
        screen = sc.get();
        memory = nullptr;
        if (!persistent) {
            auto m = std::make_unique<MemoryStore>();
            memory = m.get();
            persistent = std::move(m);
        }
        store = persistent.get();
        sv.store = std::move(persistent);
        sv.log = std::move(lg);
        sv.audio = std::move(au);
        sv.browser = std::move(br);
        sv.screen = std::move(sc);
        sv.random = rnd ? std::move(rnd) : std::make_unique<MersenneRandom>(7u);
        sv.clock = std::make_unique<FixedClock>((dayNumber(kToday) + 1) * 86400 + 2 * 3600, kClockOffsetMinutes);
        app = std::make_unique<App>(std::move(sv));
        registerMenuScene(*app);
        registerSectionScene(*app);
        registerLevelScene(*app);
        registerDailyScene(*app);
        registerMoreScene(*app);
        registerStatsScene(*app);
        app->scenes().registerScene("PlayScene", [](Scene&) {});
        app->scenes().registerScene("IntroScene", [](Scene&) {});
    }

    void open(const std::string& name) { app->openScene(name); }
    /// Taps the node at `path` and runs the frame that delivers it.
    void tap(const std::string& path) {
        ASSERT_TRUE(app->tapPath(path)) << "no node " << path;
        app->frame(kFrame);
    }
    std::string current() { return app->scene() ? app->scene()->name() : std::string{}; }
    /// The node at `path`, or null where a test checks that there is none.
    Node* node(const std::string& path) { return app->scene()->root().findPath(path); }
    /// The node at `path`, which must be there.
    Node& at(const std::string& path) { return testing_support::nodeAt(app->scene()->root(), path); }

    testing_support::TempDir temp{"screens"};
    const fs::path root = temp.path();
    std::unique_ptr<App> app;
    Store* store = nullptr;
    MemoryStore* memory = nullptr;  // null when the test brought its own store
    MemoryLog* log = nullptr;
    RecordingAudio* audio = nullptr;
    RecordingBrowser* browser = nullptr;
    FixedScreen* screen = nullptr;
};

}  // namespace tw::testing
