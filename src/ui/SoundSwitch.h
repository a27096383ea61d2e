#pragma once
// The sound setting and the switch that shows it, as every screen with a
// sound switch (and the main menu, which only applies it) handles them.

namespace tw {

class App;
class Node;

/// The switch's pictures while sound is on and off.
inline constexpr const char* kSoundOnSprite = "buuton-sound-1";
inline constexpr const char* kSoundOffSprite = "button-sound-2";

/// Reads "soundOn" (1 when absent), sets the master volume to 1 unless it
/// is 0, and shows the matching picture on `button` (may be null). Returns
/// the value read.
int applySoundSetting(App& app, Node* button);

/// The switch's tap: only a stored value of exactly 1 counts as on, so it
/// turns sound off; anything else turns it on. Stores the new value without
/// flushing and shows it on `button`. Returns the value read before.
int toggleSoundSetting(App& app, Node* button);

}  // namespace tw
