#pragma once
// The statistics screen's controller: writes the play record's figures
// into the labels the layout made for them.

#include <array>
#include <string>

#include "platform/Node.h"

namespace tw {

class App;

class StatsScript : public Component {
public:
    static constexpr const char* kClickSound = "click";

    // Set by the layout; every one is a label.
    std::array<Node*, 4> sectionWon{};    // "12/30" per section
    std::array<Node*, 4> sectionStars{};  // per section
    Node* dailiesPlayed = nullptr;
    Node* dailiesWon = nullptr;
    Node* streak = nullptr;
    Node* bestStreak = nullptr;
    std::array<Node*, 4> endlessWins{};   // per difficulty
    std::array<Node*, 4> endlessStars{};  // per difficulty
    Node* noHint = nullptr;
    Node* wins = nullptr;  // what the share is of

    /// Reads the record as of the player's date and writes every figure.
    void start() override;
    void goToHome();
    void playClickSound();

    /// The share of wins without a hint as shown: "75%", or "—" before any
    /// win.
    static std::string shareText(int perCent);
    /// What the share is of: "of 12 wins", "of 1 win", "no wins yet".
    static std::string winsText(int wins);

private:
    App& app() const;
};

}  // namespace tw
