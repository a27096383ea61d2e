#pragma once
// The keyboard map: which keys of the keyboard give which of the game's
// keys, on the desktop and on the web page alike.

#include <optional>

#include <SDL.h>

#include "platform/App.h"

namespace tw {

/// The game's key a key going down gives with the modifiers held, if any.
/// Escape is not here: it is the front-end's back.
std::optional<Key> keyFor(SDL_Keycode sym, Uint16 mod);

}  // namespace tw
