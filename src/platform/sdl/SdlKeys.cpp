#include "platform/sdl/SdlKeys.h"

namespace tw {

std::optional<Key> keyFor(SDL_Keycode sym, Uint16 mod) {
    const bool command = (mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    switch (sym) {
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_TAB: return shift ? Key::Previous : Key::Next;
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Press;
    // Undo as every desktop program has it, and the key a player deleting
    // a mistake reaches for; redo beside it, and as Ctrl+Shift+Z.
    case SDLK_BACKSPACE: return Key::Undo;
    case SDLK_z: return command && shift ? Key::Redo : Key::Undo;
    case SDLK_y: return Key::Redo;
    // Under a held Ctrl or Command the letters are the system's.
    default: break;
    }
    if (command) return std::nullopt;
    switch (sym) {
    case SDLK_l: return Key::Lock;
    case SDLK_h: return Key::Hint;
    case SDLK_p: return Key::Pause;
    // The six neighbours of a cell, laid out on the keyboard as round a
    // hexagon: W up, E upper right, D lower right, S down, A lower left,
    // Q upper left.
    case SDLK_w: return Key::Side0;
    case SDLK_e: return Key::Side1;
    case SDLK_d: return Key::Side2;
    case SDLK_s: return Key::Side3;
    case SDLK_a: return Key::Side4;
    case SDLK_q: return Key::Side5;
    default: return std::nullopt;
    }
}

}  // namespace tw
