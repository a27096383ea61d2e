/*
 * Brings both pictures to one pixel format, then scans their bytes row by row for the largest gap.
 */
#include "platform/sdl/ImageCompare.h"

#include <cstdlib>

#include <SDL.h>
#include <SDL_image.h>

namespace tw {

int largestDifference(const std::string& a, const std::string& b, int& atX, int& atY) {
    SDL_Surface* loaded[2] = {IMG_Load(a.c_str()), IMG_Load(b.c_str())};
    SDL_Surface* pics[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
        if (loaded[i]) {
            // One byte order for both, whatever each file holds.
            pics[i] = SDL_ConvertSurfaceFormat(loaded[i], SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded[i]);
        }
    // Stays -1 when a load or conversion fails or the sizes differ. Equal pictures give 0 and
    // leave atX and atY unwritten.
    int worst = -1;
    if (pics[0] && pics[1] && pics[0]->w == pics[1]->w && pics[0]->h == pics[1]->h) {
        worst = 0;
        for (int y = 0; y < pics[0]->h; ++y) {
            // Rows lie `pitch` bytes apart, which can be more than w * 4.
            const auto* p = static_cast<const Uint8*>(pics[0]->pixels) + y * pics[0]->pitch;
            const auto* q = static_cast<const Uint8*>(pics[1]->pixels) + y * pics[1]->pitch;
            for (int x = 0; x < pics[0]->w * 4; ++x)
                if (const int d = std::abs(int{p[x]} - int{q[x]}); d > worst) {
                    // Only a strictly larger gap gets here, so the first of equals stays. x counts
                    // bytes: 10 is in pixel 2.
                    worst = d;
                    atX = x / 4;
                    atY = y;
                }
        }
    }
    for (SDL_Surface* p : pics)
        if (p) SDL_FreeSurface(p);
    return worst;
}

}  // namespace tw
