#pragma once
// Which screens the game has, which one it opens with (a puzzle link's
// included), and what the back key means on each. Shared by the desktop
// game, the web page and the headless driver, so all run exactly the same
// screens and start alike.

#include <optional>
#include <string>

namespace tw {

class App;

/// Registers every screen of the game with the app, and what opens a
/// puzzle link's play screen once the terms are accepted.
void registerGameScenes(App& app);

/// The screen the game starts on: the one takeLink chooses for `playCode`
/// when the game was opened by a puzzle link (even one with an empty code,
/// which is a damaged link); else the main menu when there is one; without
/// it the play screen of the saved section (which this sets as current).
std::string startScene(App& app, const std::optional<std::string>& playCode = std::nullopt);

/// Takes the code of a puzzle link and returns the screen it leads to. A
/// good code sets PlayRequest::current to its puzzle and leads to the play
/// screen; before the player has ever accepted the terms, to the menu, whose
/// terms panel comes first, and the play screen follows the acceptance. A
/// bad code leads to the menu, which says so in its toast; the reason goes
/// to the log, and nothing is stored or asked for.
std::string takeLink(App& app, const std::string& code);

/// A puzzle link that arrives while the game runs (the web page's address
/// changed): its screen, as takeLink chooses it, replaces the one shown.
void openLink(App& app, const std::string& code);

/// A good link taken before the terms were accepted: its play screen opens
/// as soon as they are.
struct LinkStart {
    static bool waitsForTerms;
};

/// The back key (Escape on the desktop): pauses or resumes the play screen,
/// goes one screen back from the level and section selects, and does
/// nothing on the menu and the intro.
void goBack(App& app);

/// Shows `text` in the current screen's toast, if the screen has one;
/// otherwise only logs it.
void showToast(App& app, const std::string& text);

}  // namespace tw
