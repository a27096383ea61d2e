#pragma once
// The play flags that every tile and the play screen read. They live for the
// whole run and are set afresh whenever a board is built. The play screen's
// controller GameScript derives from this, so they read as
// GameScript::isGameOver and so on.

namespace tw {

struct PlayState {
    /// The level index 0..29 within the current section.
    static int selectedLevel;
    static bool hasRotateCount;  // the level has a move limit
    static bool hasTimeRequire;  // the level has a time limit
    static bool isGameOver;      // the moves or the seconds ran out
    static bool isComplete;      // the level's completion has been handled
    static int rotateCount;      // moves left
    static int timeRequire;      // seconds left

    /// Keeps the flags as they are across a scope that builds boards of its
    /// own (the solver's), since building a board sets them afresh.
    class Kept {
    public:
        Kept()
            : level_(selectedLevel), moves_(rotateCount), time_(timeRequire), hasMoves_(hasRotateCount),
              hasTime_(hasTimeRequire), over_(isGameOver), complete_(isComplete) {}
        ~Kept() {
            selectedLevel = level_;
            rotateCount = moves_;
            timeRequire = time_;
            hasRotateCount = hasMoves_;
            hasTimeRequire = hasTime_;
            isGameOver = over_;
            isComplete = complete_;
        }
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;

    private:
        int level_, moves_, time_;
        bool hasMoves_, hasTime_, over_, complete_;
    };
};

}  // namespace tw
