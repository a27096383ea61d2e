#pragma once
// The desktop window and its loop: SDL set-up, the frame clock, pointer and
// key input turned into taps, drawing and presenting. A headless variant
// runs a fixed number of frames and saves the last one as a PNG, for
// looking at screens without a display.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/App.h"
#include "platform/Services.h"
#include "platform/sdl/SdlRenderer.h"

namespace tw {

class SdlShare;

struct FrontendOptions {
    /// Window size in screen points; the drawable may have more pixels.
    int width = 450, height = 800;
    /// Hidden window, software rendering allowed and the dummy video driver
    /// used when there is no display.
    bool headless = false;
    std::string title = "Tarnwell";
    std::string artDir = "assets/art";
    std::string fontPath;
};

class SdlFrontend {
public:
    /// Starts SDL's video and opens the window; check ok() afterwards.
    explicit SdlFrontend(const FrontendOptions& options);
    ~SdlFrontend();
    SdlFrontend(const SdlFrontend&) = delete;
    SdlFrontend& operator=(const SdlFrontend&) = delete;

    /// False when SDL, the window or the renderer could not be set up; the
    /// reason has been logged.
    bool ok() const { return renderer_ != nullptr; }
    SDL_Renderer* sdlRenderer() { return renderer_; }
    SdlRenderer& drawer() { return *drawer_; }
    Log& log() { return log_; }

    /// The desktop share that captures from this window; the front-end
    /// hands it its frames. Call once, to fill Services::share.
    std::unique_ptr<SdlShare> makeShare();

    /// Runs on the Escape key (the back button of a phone). The app layer
    /// decides what going back means.
    std::function<void()> onBack;

    /// Runs once, right after the first frame is presented: work that can
    /// wait until the player sees the game (opening the sound device).
    std::function<void()> onFirstPresent;

    /// Runs each time the window loop is about to sleep until input or the
    /// next timer: work for a quiet moment (letting the sound device rest).
    std::function<void()> onLongWait;

    /// Taps on node paths below the screen's root, delivered one every
    /// kScriptedTapFrames frames from the first one on: lets a teammate
    /// reach a dialog before a screenshot.
    std::vector<std::string> scriptedTaps;
    static constexpr int kScriptedTapFrames = 10;

    /// Shows the app's screens until the window is closed.
    void run(App& app);
    /// Runs the scripted taps and then `frames` frames of 1/60 s, drawing
    /// each, and saves the last one to `pngPath`. Returns false when the
    /// picture could not be written.
    bool runHeadless(App& app, int frames, const std::string& pngPath);

    /// One frame for a driver that feeds its own input: handles queued
    /// events (a pushed key press), runs the app for `dt` seconds and draws
    /// the frame when it differs from the last one. Returns false when a
    /// quit event arrived.
    bool step(App& app, double dt);

    /// Frames drawn and frames left as they were because nothing on screen
    /// changed, since the front-end started.
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    std::uint64_t framesSkipped() const { return framesSkipped_; }

private:
    void handle(const SDL_Event& event, App& app, bool& running);
    // Pointer in window points (mouse) to renderer pixels.
    Vec3 mouseToPixels(int x, int y) const;
    /// Turns a key going down into the keys the screens read.
    void keyDown(App& app, SDL_Keycode sym, Uint16 mod);
    void press(App& app, Vec3 pixel);
    void move(App& app, Vec3 pixel);
    void release(App& app, Vec3 pixel);
    Node* targetAt(App& app, Vec3 pixel);
    // Seconds between two refreshes of the window's display.
    double framePeriod() const;
    // Marks the button under a held pointer as pressed.
    void updatePressed(App& app);
    void deliverScriptedTap(App& app, std::uint64_t frame);
    // Draws (and presents, if asked) unless the frame would look exactly
    // like the last one drawn; true when it drew.
    bool drawAndPresent(App& app, bool present);
    // Shows the frame just drawn: only what changed in it where the window
    // keeps its pixels, or all of it when `whole`.
    void presentChanges(bool whole);

    StderrLog log_;
    SDL_Window* window_ = nullptr;
    bool softwareWindow_ = false;  // the software renderer draws into the window
    SDL_Renderer* renderer_ = nullptr;
    bool blocksOnInput_ = true;  // the video driver can wait for input
    std::unique_ptr<SdlRenderer> drawer_;
    SdlShare* share_ = nullptr;  // owned by the App's services
    Vec3 pointer_;               // last pointer position, pixels
    bool pointerDown_ = false;
    std::size_t nextTap_ = 0;
    bool forceDraw_ = true;  // the window's pixels may be lost (exposed, resized)
    std::uint64_t framesDrawn_ = 0, framesSkipped_ = 0;
};

}  // namespace tw
