#pragma once
// Whether each rule a level carries changes what the player must do: the
// report's columns, the linter's warnings and the generator's test of a
// candidate. Each works on the level document and leaves `level` loaded as
// catalogue entry 0 when it returns.

#include <string>
#include <vector>

#include "design/LevelDoc.h"

namespace tw::design {

/// The shortest answer of the level with every pump taken off does not win
/// the real level.
bool pollutionMatters(const LevelDoc& level, const std::string& name);

/// With every water purifier made a purifier of one colour, for each of the
/// four colours in turn, no answer wins within `budget` taps: the water
/// purifiers clean more than one colour between them.
bool waterPurifierMatters(const LevelDoc& level, const std::string& name, int budget);
/// One colour of waterPurifierMatters's: with every water purifier made a
/// purifier of `colour` (1..4), some answer wins within `budget` taps.
/// Leaves catalogue entry 0 loaded with `level`.
bool waterPurifierColourWins(const LevelDoc& level, const std::string& name, int colour, int budget);

/// The water purifiers that a purifier of one colour in its place, the
/// others as they are, replaces: some answer still wins within `budget`
/// taps. A tile takes in water from the first neighbour that reaches it and
/// the flow is built afresh every frame, so on a level without lasting
/// effects a single water purifier only ever cleans one colour in a win,
/// and this counts every one of them; it is the figure that says so.
int waterPurifiersOneColourReplaces(const LevelDoc& level, const std::string& name, int budget);

/// With every door turned to a stone, no answer wins within `budget` taps.
bool doorsNeeded(const LevelDoc& level, const std::string& name, int budget);

/// Played on the loaded level, `answer` puts polluted water in a door at
/// some point.
bool pollutedWaterThroughDoors(const std::vector<int>& answer);

}  // namespace tw::design
