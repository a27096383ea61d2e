#include "play/PlayMode.h"

#include "board/PlayState.h"
#include "board/SoilTemplates.h"
#include "data/Constant.h"
#include "data/DailyRecord.h"
#include "data/MapHandler.h"
#include "data/PlayRecord.h"
#include "data/SectionState.h"
#include "design/Daily.h"
#include "design/Drafts.h"
#include "design/Endless.h"
#include "design/LevelCode.h"
#include "platform/App.h"
#include "play/GameScript.h"

namespace tw {

namespace {

std::string resultText(const std::string& what, const WinTally& tally) {
    return resultLine(what, tally.taps, tally.fewest, tally.hinted, tally.star());
}

// The modes outside the sections play catalogue entry 0, as the generator
// leaves it; loading it again here keeps the board off whatever the menus
// loaded since.
int loadLoose(App& app, const PlayRequest& request) {
    std::string why;
    if (!design::loadLevel(request.level, "the puzzle", &why)) {
        app.log().line("the puzzle could not be loaded: " + why);
        return -1;
    }
    // Another screen's catalogue is not this one: the level select loads its
    // section again when it opens.
    MapHandler::loadedSection = 0;
    return 0;
}

class SectionMode final : public PlayMode {
public:
    int loadLevel(App& app) override {
        // The screen may be opened straight from the main menu, before any
        // level select chose a section in this run: play the section saved
        // last. The catalogue is loaded here, so the board never reads the
        // levels another screen loaded for some other section.
        SectionState::currentSection(app.store());
        MapHandler(static_cast<int>(soilTemplates().size())).load(SectionState::sectionID, app.files(), app.log());
        return PlayState::selectedLevel;
    }
    std::string name() const override {
        // Level numbers shown to the player and used in keys count from 1.
        return std::to_string(SectionState::sectionID) + " - " + std::to_string(PlayState::selectedLevel + 1);
    }
    std::string caption() const override { return "Level " + name(); }
    bool checksForUpdates() const override { return true; }
    int look() const override { return SectionState::sectionID; }

    void opened(GameScript& game) override {
        for (const Notice& n : kNotices) {
            if (n.section != SectionState::sectionID || n.level != PlayState::selectedLevel) continue;
            if (n.tutorial) game.openTutorial(n.tutorial);
            else game.showNotice(n.text);
            break;
        }
    }
    bool teachesTap(Store& store) const override {
        return SectionState::sectionID == 1 && PlayState::selectedLevel == 0 && !SavedKeys::levelWon(store, 1, 1);
    }
    bool countdownWaitsForNotice() const override {
        return SectionState::sectionID == 1 && PlayState::selectedLevel == 16;
    }

    void keepWin(Store& store, const WinTally& tally) override {
        const int s = SectionState::sectionID, n = PlayState::selectedLevel + 1;
        store.setInt(SavedKeys::levelKey(s, n), 1);
        // Level 1-15 opens section 2. The level select writes it too when it
        // next shows section 1, but the section list may come first.
        if (s == 1 && n == 15) store.setInt(Constant::BUY_SECTION_2, 1);
        if (tally.star()) store.setInt(SavedKeys::starKey(s, n), 1);
        recordLevelWin(store, s, n, tally.taps, tally.fewestKnown() ? tally.fewest : 0, tally.at);
    }
    std::string shareText(Store& /*store*/, const WinTally& tally) const override {
        return resultText("level " + name(), tally) + " " + puzzleLink(code());
    }
    std::string code() const override { return design::encodeLevel(design::loadedLevelAt(PlayState::selectedLevel)); }

    void next(App& app) override {
        if (PlayState::selectedLevel > 28) {
            app.loadScene("LevelScene");
            return;
        }
        ++PlayState::selectedLevel;
        PlayRequest::playSection();
        app.loadScene("PlayScene");
    }
    void leave(App& app) override { app.loadScene("LevelScene"); }

private:
    // The notices that introduce a new rule, by section and level index; at
    // most one applies to a level.
    struct Notice {
        int section;
        int level;
        const char* tutorial;  // a tutorial panel, or null for a notice text
        const char* text;
    };
    static constexpr Notice kNotices[] = {
        {1, 18, "Level1-19Tutorial", nullptr},
        {3, 0, "Level3-1Tutorial", nullptr},
        {4, 0, "Level4-1Tutorial", nullptr},
        {1, 11, nullptr, GameScript::kMovesNoticeText},
        {1, 16, nullptr, GameScript::kSecondsNoticeText},
    };
};

// The puzzles outside the sections share their loading, their link and the
// win counted once its fewest taps are known: a star needs them.
class LooseMode : public PlayMode {
public:
    explicit LooseMode(PlayRequest request) : request_(std::move(request)) {}
    int loadLevel(App& app) override { return loadLoose(app, request_); }
    int look() const override { return request_.section; }
    std::string code() const override { return request_.code; }
    std::string shareText(Store& /*store*/, const WinTally& tally) const override {
        return resultText(what(), tally) + " " + puzzleLink(code());
    }
    void keepWin(Store& store, const WinTally& tally) override {
        if (kept_ || !tally.fewestKnown()) return;
        kept_ = true;
        keep(store, tally);
    }

protected:
    virtual std::string what() const = 0;
    virtual void keep(Store& store, const WinTally& tally) = 0;
    PlayRequest request_;

private:
    bool kept_ = false;
};

class DailyMode final : public LooseMode {
public:
    using LooseMode::LooseMode;
    std::string name() const override { return dateText(request_.date); }
    std::string caption() const override { return "Daily " + name(); }
    std::string winTitle() const override { return "Daily solved!"; }
    std::string winLine(Store& store) const override {
        const int days = streak(store, request_.today);
        if (days <= 0 || request_.date != request_.today) return "";
        return std::to_string(days) + "-day streak";
    }
    // The daily's share tells how it went and never the level: everyone
    // plays the same one today.
    bool sharesPicture() const override { return false; }
    std::string shareText(Store& store, const WinTally& /*tally*/) const override {
        const DailyRecord record = dailyRecord(store, request_.date);
        const int days = request_.date == request_.today ? streak(store, request_.today) : 0;
        std::string text = tw::shareText(request_.date, record, days);
        if (!PuzzleLinks::pageAddress.empty()) text += " " + PuzzleLinks::pageAddress;
        return text;
    }
    void next(App& app) override { app.loadScene("DailyScene"); }
    void leave(App& app) override { app.loadScene("DailyScene"); }

private:
    std::string what() const override { return "daily " + dateText(request_.date); }
    void keep(Store& store, const WinTally& tally) override {
        recordWin(store, request_.date, tally.taps, tally.fewest, tally.hinted, request_.today);
        countDailyWon(store, request_.date);
    }
};

class EndlessMode final : public LooseMode {
public:
    using LooseMode::LooseMode;
    std::string name() const override { return design::difficultyTitle(request_.difficulty); }
    std::string caption() const override { return name() + " puzzle"; }
    std::string winTitle() const override { return "Puzzle solved!"; }
    // The way on is another puzzle of the same difficulty.
    void next(App& app) override {
        if (auto r = endlessRequest(request_.difficulty, freshSeed(app.random()))) PlayRequest::current = std::move(*r);
        app.loadScene("PlayScene");
    }
    void leave(App& app) override { app.loadScene("MoreScene"); }

private:
    std::string what() const override {
        return std::string(design::difficultyName(request_.difficulty)) + " puzzle";
    }
    void keep(Store& store, const WinTally& tally) override {
        recordEndlessWin(store, request_.difficulty, tally.star());
    }
};

class LinkMode final : public LooseMode {
public:
    using LooseMode::LooseMode;
    std::string name() const override { return "From a link"; }
    std::string caption() const override { return "Shared puzzle"; }
    std::string winTitle() const override { return "Puzzle solved!"; }
    void next(App& app) override { app.loadScene("MenuScene"); }
    void leave(App& app) override { app.loadScene("MenuScene"); }
    bool offersEditCopy() const override { return true; }
    void editCopy(App& app) override {
        const int draft = design::Drafts(app.store()).create(request_.level);
        app.store().setInt(SavedKeys::DRAFT_OPEN, draft);
        app.store().flush();
        app.loadScene("EditorScene");
    }

private:
    std::string what() const override { return "puzzle"; }
    // A shared level is the sharer's: it adds to no record but the count of wins.
    void keep(Store& /*store*/, const WinTally& /*tally*/) override {}
};

// A level the player made, played from the level editor and back to it. Its
// win is its maker's proof that it can be won, which Share waits for.
class MadeMode final : public LooseMode {
public:
    using LooseMode::LooseMode;
    std::string name() const override { return "Your level"; }
    std::string caption() const override { return "Your level"; }
    void next(App& app) override { app.loadScene("EditorScene"); }
    void leave(App& app) override { app.loadScene("EditorScene"); }

private:
    std::string what() const override { return "my own level"; }
    void keep(Store& store, const WinTally& /*tally*/) override {
        if (request_.draft >= 0) design::Drafts(store).markWon(request_.draft);
    }
};

}  // namespace

PlayMode& addPlayMode(Node& node, const PlayRequest& request) {
    switch (request.kind) {
    case PuzzleKind::Daily: return node.addComponent<DailyMode>(request);
    case PuzzleKind::Endless: return node.addComponent<EndlessMode>(request);
    case PuzzleKind::Link: return node.addComponent<LinkMode>(request);
    case PuzzleKind::Made: return node.addComponent<MadeMode>(request);
    case PuzzleKind::Section: break;
    }
    return node.addComponent<SectionMode>();
}

}  // namespace tw
