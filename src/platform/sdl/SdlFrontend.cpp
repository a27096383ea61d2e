#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlKeys.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <SDL_image.h>
#include <SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <SDL_opengl.h>
#endif

#include "platform/Files.h"
#include "platform/FrameSteps.h"
#include "platform/sdl/SdlServices.h"

namespace tw {

namespace {
constexpr double kMaxFrameSeconds = 0.1;
constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;
// The frame interval when the display does not say its refresh rate.
constexpr double kDefaultFramePeriod = 1.0 / 60.0;
// Unchanged frames before the loop starts waiting for input.
constexpr int kQuietFramesBeforeWaiting = 3;
// The time a frame that changed nothing gives to making ready what the
// screen holds hidden.
constexpr double kPrepareSeconds = 0.006;
// The longest single wait, so a missed wake-up costs a second at most.
constexpr double kLongestWait = 1.0;
// Whether the renderer is OpenGL drawn by the CPU (Mesa's llvmpipe and its
// kin, on a machine without a GPU).
bool glOnTheCpu(SDL_Renderer* renderer) {
#ifdef __EMSCRIPTEN__
    (void)renderer;
    return false;  // the browser decides
#else
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : nullptr;
    if (!name) return false;
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (SDL_strstr(name, cpu)) return true;
    return false;
#endif
}

// Whether this machine plainly has no GPU this process could draw with: no
// DRM device (Mesa's drivers, and NVIDIA's with its DRM module), no NVIDIA
// control device and no GPU passed through to WSL. OpenGL could then only
// be emulated on the CPU, and loading it to find that out costs about a
// tenth of a second and most of the game's memory. Elsewhere the answer is
// left to the renderer itself.
bool noGpuDevice() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Indirect GLX draws with the X server's GPU, wherever that is.
    if (const char* indirect = std::getenv("LIBGL_ALWAYS_INDIRECT"); indirect && *indirect) return false;
    for (const char* device : {"/dev/dri", "/dev/nvidiactl", "/dev/nvidia0", "/dev/dxg"})
        if (access(device, F_OK) == 0) return false;
    return true;
#else
    return false;
#endif
}

}  // namespace

SdlFrontend::SdlFrontend(const FrontendOptions& options) {
#ifdef __GLIBC__
    // Pictures come and go in blocks of megabytes as screens open and
    // close. glibc would raise its threshold for mapping blocks of their
    // own after the first such block is freed and from then on keep them in
    // its heap, where the pages stay with the process after they are freed;
    // a fixed threshold gives them back at once.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Pictures are rasterised at their on-screen size; the filter only
    // smooths the last few percent of a size bucket and rotations.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (!options.headless) {
            log_.line(std::string("cannot start SDL: ") + SDL_GetError());
            return;
        }
        // No display: a screenshot does not need one.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            log_.line(std::string("cannot start SDL, even without a display: ") + SDL_GetError());
            return;
        }
    }
    IMG_Init(IMG_INIT_PNG);
    if (TTF_Init() != 0) log_.line(std::string("cannot start SDL_ttf: ") + TTF_GetError());

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.headless) flags = SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (!window_) {
        log_.line(std::string("cannot open the window: ") + SDL_GetError());
        return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool dummy = driver && SDL_strcmp(driver, "dummy") == 0;
    blocksOnInput_ = !dummy && !(driver && SDL_strcmp(driver, "offscreen") == 0);
    // A window the software renderer draws into is shown most cheaply by
    // X11's own image transfer. SDL's default sends each frame through an
    // OpenGL texture of the whole window instead, which on a machine
    // without a GPU costs a core of its own. (A player's SDL_ variable in
    // the environment still has the last word.)
    if (driver && SDL_strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A renderer the player names in SDL_RENDER_DRIVER is the one they get.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool playerChose = chosen && *chosen;
    // OpenGL emulated on the CPU redraws and blends the whole window every
    // frame; the software renderer touches only what changed. Without a GPU
    // it is not even tried.
    const bool tryAccelerated = !dummy && !options.headless && (playerChose || !noGpuDevice());
    if (tryAccelerated) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_ && tryAccelerated) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ && !playerChose && glOnTheCpu(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    // The dummy driver has no GPU, and a hidden window's pixels are read
    // back most reliably from memory.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        log_.line(std::string("cannot create a renderer: ") + SDL_GetError());
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    softwareWindow_ = SDL_GetRendererInfo(renderer_, &info) == 0 && SDL_strcmp(info.name, "software") == 0;
    drawer_ = std::make_unique<SdlRenderer>(renderer_, options.artDir, options.fontPath, log_);
}

SdlFrontend::~SdlFrontend() {
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (TTF_WasInit()) TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

std::unique_ptr<SdlShare> SdlFrontend::makeShare() {
    auto share = std::make_unique<SdlShare>(*drawer_, log_);
    share_ = share.get();
    return share;
}

Vec3 SdlFrontend::mouseToPixels(int x, int y) const {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    // On a high-density display the window's points are several pixels each.
    return Vec3{static_cast<float>(x) * static_cast<float>(pw) / static_cast<float>(std::max(ww, 1)),
                static_cast<float>(y) * static_cast<float>(ph) / static_cast<float>(std::max(wh, 1)), 0};
}

Node* SdlFrontend::targetAt(App& app, Vec3 pixel) {
    Scene* scene = app.scene();
    if (!scene) return nullptr;
    const Letterbox box = drawer_->letterbox();
    // The bars beside the game's screen hold nothing to press, even where
    // a button's box (a card peeking in at the side) would reach into them.
    if (pixel.x < box.x || pixel.x >= box.x + box.width || pixel.y < box.y || pixel.y >= box.y + box.height)
        return nullptr;
    Vec3 at = box.toLogical(pixel.x, pixel.y);
    return findTapTarget(scene->root(), at.x, at.y);
}

void SdlFrontend::press(App& app, Vec3 pixel) {
    pointer_ = pixel;
    pointerDown_ = true;
    // Components that watch the pointer (links in text, lists) read it in
    // logical units.
    const Vec3 at = drawer_->letterbox().toLogical(pixel.x, pixel.y);
    app.pointerPressed(at.x, at.y, targetAt(app, pixel));
}

void SdlFrontend::move(App& app, Vec3 pixel) {
    pointer_ = pixel;
    const Vec3 at = drawer_->letterbox().toLogical(pixel.x, pixel.y);
    app.pointerMoved(at.x, at.y);
}

void SdlFrontend::release(App& app, Vec3 pixel) {
    pointer_ = pixel;
    if (!pointerDown_) return;
    pointerDown_ = false;
    const Vec3 at = drawer_->letterbox().toLogical(pixel.x, pixel.y);
    app.pointerReleased(at.x, at.y, targetAt(app, pixel));
}

void SdlFrontend::updatePressed(App& app) {
    Node* shown = nullptr;
    const std::string& pressed = app.pressedPath();
    if (pointerDown_ && !pressed.empty()) {
        Node* target = targetAt(app, pointer_);
        if (target && target->path() == pressed) shown = target;
    }
    drawer_->setPressed(shown);
}

void SdlFrontend::handle(const SDL_Event& e, App& app, bool& running) {
    switch (e.type) {
    case SDL_QUIT:
        running = false;
        break;
    case SDL_DROPFILE:
        // A level file dropped on the window: read here, checked by the
        // screen that takes it.
        if (e.drop.file) {
            app.handFile(readHandedFile(e.drop.file));
            SDL_free(e.drop.file);
        }
        break;
    case SDL_KEYDOWN:
        if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && !e.key.repeat && onBack) onBack();
        // Held keys repeat: an arrow steps a list or the focus on and on.
        if (const std::optional<Key> key = keyFor(e.key.keysym.sym, e.key.keysym.mod)) app.keyPressed(*key);
        // Where a cell is cleared (the editor), the keys that delete clear.
        if (e.key.keysym.sym == SDLK_BACKSPACE || e.key.keysym.sym == SDLK_DELETE) app.keyPressed(Key::Clear);
        break;
    case SDL_MOUSEWHEEL: {
        // Down and right move on; a flipped wheel reports the other way.
        const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        const float steps = sign * static_cast<float>(e.wheel.x - e.wheel.y);
        if (steps != 0) app.pointerWheel(steps);
        break;
    }
    // Touches arrive twice, as fingers and as a made-up mouse; the mouse
    // copy is skipped.
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            press(app, mouseToPixels(e.button.x, e.button.y));
        // The right button is the other click, at once on the node under it.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_RIGHT)
            if (Node* target = targetAt(app, mouseToPixels(e.button.x, e.button.y))) app.secondaryTap(*target);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            release(app, mouseToPixels(e.button.x, e.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) move(app, mouseToPixels(e.motion.x, e.motion.y));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        int pw = 1, ph = 1;
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
        Vec3 pixel{e.tfinger.x * static_cast<float>(pw), e.tfinger.y * static_cast<float>(ph), 0};
        if (e.type == SDL_FINGERDOWN) press(app, pixel);
        else if (e.type == SDL_FINGERUP) release(app, pixel);
        else move(app, pixel);
        break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        drawer_->dropCaches();
        forceDraw_ = true;
        break;
    case SDL_WINDOWEVENT:
        // The window system may have thrown the pixels away.
        forceDraw_ = true;
        // A player who switches away may never come back to quit normally:
        // make the settings written so far durable now.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
            app.onBackground();
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        app.onBackground();
        break;
    default:
        break;
    }
}

void SdlFrontend::deliverScriptedTap(App& app, std::uint64_t frame) {
    if (nextTap_ >= scriptedTaps.size() || frame != nextTap_ * kScriptedTapFrames) return;
    const std::string& path = scriptedTaps[nextTap_++];
    if (!app.tapPath(path)) log_.line("scripted tap: no node " + path);
}

bool SdlFrontend::drawAndPresent(App& app, bool present) {
    updatePressed(app);
    Scene* scene = app.scene();
    const bool capture = share_ && share_->hasPendingCapture();
    if (forceDraw_) drawer_->invalidate();
    forceDraw_ = false;
    if (capture) {
        // The picture leaves out what only speaks to the player (a toast
        // about the last share); the screen then shows the frame whole.
        drawer_->draw(scene, true);
        share_->framePainted();
    }
    drawer_->draw(scene);
    // Most frames of a puzzle show what the last one showed: nothing was
    // drawn, and nothing needs presenting.
    const std::vector<SDL_Rect>* rects = drawer_->changedRects();
    if (!capture && rects && rects->empty()) {
        ++framesSkipped_;
        // Time to spare: what the screen holds hidden is made ready now,
        // not in the frame that shows it.
        preparing_ = drawer_->prepare(scene, kPrepareSeconds);
        return false;
    }
    ++framesDrawn_;
    if (present) presentChanges(capture);
    return true;
}

void SdlFrontend::presentChanges(bool whole) {
    // The software renderer draws straight into the window's pixels; a
    // present of the whole window would send every one of them to the X
    // server each frame, where a turning fan changes a few hexagons. (A
    // capture drew another frame first: what changed since the last
    // present is not known then.)
    const std::vector<SDL_Rect>* rects = drawer_->changedRects();
    if (!softwareWindow_) {
        SDL_RenderPresent(renderer_);
    } else if (whole || !rects) {
        SDL_RenderFlush(renderer_);
        SDL_UpdateWindowSurface(window_);
    } else if (!rects->empty()) {
        SDL_RenderFlush(renderer_);
        SDL_UpdateWindowSurfaceRects(window_, rects->data(), static_cast<int>(rects->size()));
    }
}

bool SdlFrontend::step(App& app, double dt) {
    bool running = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, app, running);
    app.frame(dt);
    drawAndPresent(app, true);
    return running;
}

double SdlFrontend::framePeriod() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1.0 / mode.refresh_rate;
    return kDefaultFramePeriod;
}

void SdlFrontend::run(App& app) {
    bool running = true;
    std::uint64_t frame = 0;
    const double period = framePeriod();
    FrameSteps steps(period, kMaxFrameSeconds);
    using Clock = std::chrono::steady_clock;
    const auto periodTicks = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
    // Frames begin a period apart on a schedule of their own, not a period
    // after the last one began: the sleep's lateness would otherwise add up,
    // frames would come a little more than a period apart, and every so
    // often one would have to step two periods.
    auto due = Clock::now();
    auto last = Clock::now();
    double waited = -1;  // the last wait for input or a timer; none: negative
    int quietFrames = 0;
    while (running) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, app, running);
        if (!running) break;
        const auto start = Clock::now();
        const double measured = std::chrono::duration<double>(start - last).count();
        const double dt = waited >= 0 ? steps.afterWait(measured, waited) : steps.next(measured);
        last = start;
        waited = -1;
        deliverScriptedTap(app, frame++);
        app.frame(dt);
        if (app.quitRequested()) break;
        quietFrames = drawAndPresent(app, true) || preparing_ ? 0 : quietFrames + 1;
        if (frame == 1 && onFirstPresent) onFirstPresent();
        // Never more frames than the display shows: renderers may claim
        // vsync and still return from a present at once, so the frame's own
        // clock keeps the pace. A loop that fell behind starts its schedule
        // again from now instead of rushing to catch up.
        due += periodTicks;
        const auto now = Clock::now();
        if (due > now) std::this_thread::sleep_until(due);
        else due = now;
        // A still screen with nothing due sleeps until input arrives or the
        // next timer falls due. Some components act a frame after what they
        // noticed, so a few quiet frames go by first.
        if (quietFrames < kQuietFramesBeforeWaiting || nextTap_ < scriptedTaps.size()) continue;
        const double idle = std::min(app.idleFor(), kLongestWait);
        if (idle <= period) continue;
        const int ms = static_cast<int>((idle - period) * 1000.0);
        if (ms <= 0) continue;
        if (onLongWait) onLongWait();
        // Drivers without input of their own (the dummy one) make SDL poll
        // every millisecond while it waits; nothing can arrive there, so a
        // plain sleep does the same for less.
        if (blocksOnInput_) SDL_WaitEventTimeout(nullptr, ms);
        else SDL_Delay(static_cast<Uint32>(ms));
        waited = ms / 1000.0;
        due = Clock::now();
    }
}

bool SdlFrontend::runHeadless(App& app, int frames, const std::string& pngPath) {
    bool running = true;
    std::uint64_t total = scriptedTaps.size() * kScriptedTapFrames + static_cast<std::uint64_t>(std::max(frames, 1));
    for (std::uint64_t frame = 0; frame < total && running; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, app, running);
        deliverScriptedTap(app, frame);
        app.frame(kHeadlessFrameSeconds);
        drawAndPresent(app, frame + 1 < total);
    }
    // The last frame is drawn and not yet presented: read it back as it is.
    return drawer_->savePng(pngPath);
}

}  // namespace tw
