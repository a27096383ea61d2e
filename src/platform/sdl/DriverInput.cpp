/*
 * Builds SDL events by hand and queues them, so the front-end's poll loop handles them like real
 * input.
 */
#include "platform/sdl/DriverInput.h"

#include <SDL.h>

namespace tw {

void useDummyDevices() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
}

bool pushKey(const std::string& name) {
    // Modifiers first, each ending in '+': "ctrl+shift+z".
    Uint16 mod = 0;
    std::string key = name;
    for (;;) {
        // Each prefix is cut off once noted, so their order is free: "shift+ctrl+z" leaves "z"
        // with both modifiers set.
        if (key.rfind("ctrl+", 0) == 0) mod |= KMOD_LCTRL, key.erase(0, 5);
        else if (key.rfind("shift+", 0) == 0) mod |= KMOD_LSHIFT, key.erase(0, 6);
        else break;
    }
    // SDL's own names otherwise, in any case: "left", "space", "tab", "q".
    const SDL_Keycode code = key == "back" ? SDLK_AC_BACK : key.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(key.c_str());
    if (code == SDLK_UNKNOWN) return false;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    e.key.state = SDL_PRESSED;
    return SDL_PushEvent(&e) >= 0;
}

void pushPointer(PointerPhase phase, int x, int y) {
    // Indexed by the phase's value, so the order must match PointerPhase.
    static constexpr Uint32 kTypes[] = {SDL_MOUSEBUTTONDOWN, SDL_MOUSEMOTION, SDL_MOUSEBUTTONUP};
    // Zeroed, `which` is not SDL_TOUCH_MOUSEID, so the front-end does not skip the event as a
    // touch's copy.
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
    // SDL counts y positive away from the player: 2 steps go in as -2, and SdlFrontend::handle
    // subtracts y to get 2.
    e.wheel.y = -steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

}  // namespace tw
