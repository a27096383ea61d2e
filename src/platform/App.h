#pragma once
// The App owns the services and the screens and runs one frame at a time.
// Front-ends call frame() from their loop; tests call it directly and tap
// nodes by their path.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/SceneManager.h"
#include "platform/Services.h"
#include "platform/Share.h"
#include "platform/Store.h"

namespace tw {

/// Everything the game uses from the machine. Missing services are filled
/// with headless ones by the App.
struct Services {
    std::unique_ptr<Log> log;
    std::unique_ptr<Store> store;
    std::unique_ptr<Files> files;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Random> random;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Http> http;
    std::unique_ptr<Share> share;
};

/// The primary pointer (mouse button or first finger) as the front-end
/// reported it, in logical units: origin at the screen's centre, y up, the
/// same frame the nodes are laid out in.
struct Pointer {
    bool pressed = false;   // went down in this frame
    bool released = false;  // came up in this frame
    float x = 0, y = 0;     // where it was last seen
};

class App {
public:
    explicit App(Services services);
    ~App();

    Log& log() { return *services_.log; }
    Store& store() { return *services_.store; }
    Files& files() { return *services_.files; }
    Audio& audio() { return *services_.audio; }
    Random& random() { return *services_.random; }
    Browser& browser() { return *services_.browser; }
    Screen& screen() { return *services_.screen; }
    Http& http() { return *services_.http; }
    Share& share() { return *services_.share; }

    SceneManager& scenes() { return scenes_; }
    Scene* scene() { return scenes_.current(); }
    /// Asks for a screen switch at the end of the current frame.
    void loadScene(const std::string& name) { scenes_.load(name); }
    /// Opens a screen right away; for start-up, before the first frame.
    void openScene(const std::string& name);

    /// Something to run at the start of every frame (polling requests).
    void addPoller(std::function<void()> poll) { pollers_.push_back(std::move(poll)); }

    /// Queues a tap on a node; it reaches the node's button before the next
    /// frame's updates, if the node is still drawn and its hit box is on.
    void tap(Node& node);
    /// Queues a tap on the node at `path` below the screen's root. Returns
    /// false when there is no such node.
    bool tapPath(const std::string& path);

    /// The pointer as seen in this frame; components read it in update().
    const Pointer& pointer() const { return pointer_; }
    /// The front-end reports the primary button going down at (x, y).
    void pointerPressed(float x, float y);
    /// The front-end reports the primary button coming up at (x, y).
    void pointerReleased(float x, float y);
    /// The front-end reports the pointer moving to (x, y).
    void pointerMoved(float x, float y);

    /// The app goes to the background or loses focus. A phone often kills an
    /// app there instead of ending it, so every write so far is made durable.
    void onBackground();

    /// Runs one frame: taps, component updates, routines, due timers,
    /// animations, then a pending screen switch.
    void frame(float dt);
    /// Runs frames of `frameDt` until `seconds` of play time have passed.
    void advance(double seconds, float frameDt = 1.0f / 60.0f);
    /// How long the app may be left alone before something on screen
    /// changes by itself: 0 while anything moves (a spin, a tween, a routine,
    /// a queued tap or screen switch), else the play time until the next
    /// delayed or repeating call falls due; infinity when none is pending.
    /// A front-end waits that long for input instead of running frames.
    double idleFor();
    /// Play time since the App started.
    double time() const { return time_; }
    std::uint64_t frameCount() const { return frames_; }

private:
    void deliverTaps();
    void runUpdates(float dt);
    void runAnimations(float dt);

    Services services_;
    SceneManager scenes_;
    std::vector<std::function<void()>> pollers_;
    std::deque<std::string> taps_;  // paths, resolved when delivered
    Pointer pointer_;  // press and release last one frame; the position stays
    double time_ = 0;
    std::uint64_t frames_ = 0;
};

/// Runs a button's click as a tap would: only when the node is drawn and its
/// hit box is on.
bool clickButton(Node& node);

}  // namespace tw
