#include "platform/sdl/DriverInput.h"

#include <SDL.h>

namespace tw {

void useDummyDevices() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
}

bool pushKey(const std::string& name) {
    const SDL_Keycode code = name == "escape"      ? SDLK_ESCAPE
                             : name == "back"      ? SDLK_AC_BACK
                             : name == "left"      ? SDLK_LEFT
                             : name == "right"     ? SDLK_RIGHT
                             : name == "backspace" ? SDLK_BACKSPACE
                             : name == "ctrl+z"    ? SDLK_z
                                                   : SDLK_UNKNOWN;
    if (code == SDLK_UNKNOWN) return false;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    if (name == "ctrl+z") e.key.keysym.mod = KMOD_LCTRL;
    e.key.state = SDL_PRESSED;
    return SDL_PushEvent(&e) >= 0;
}

void pushPointer(PointerPhase phase, int x, int y) {
    static constexpr Uint32 kTypes[] = {SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP};
    SDL_Event e{};
    e.type = kTypes[static_cast<int>(phase)];
    if (phase == PointerPhase::Move) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = phase == PointerPhase::Down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void pushWheel(int steps) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

}  // namespace tw
