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
    std::unique_ptr<WallClock> clock;
    std::unique_ptr<LevelFiles> levelFiles;
};

/// The primary pointer (mouse button or first finger) as the front-end
/// reported it, in logical units: origin at the screen's centre, y up, the
/// same frame the nodes are laid out in.
struct Pointer {
    bool pressed = false;   // went down in this frame
    bool released = false;  // came up in this frame
    bool down = false;      // held now
    float x = 0, y = 0;     // where it was last seen
    float pressX = 0, pressY = 0;  // where it last went down
    /// Wheel steps in this frame; positive moves on (down or right).
    float wheel = 0;
    /// A drag has taken this press: its release is no tap.
    bool claimed = false;
};

/// Keys that screens read themselves; Escape goes to the front-end's back.
/// The front-end's key map says which keys of the keyboard give which.
enum class Key {
    Left, Right, Up, Down,  // the arrows
    Next, Previous,         // the focus on to the next button, or back
    Press,                  // presses what has the focus: a button, or turns a tile
    Lock, Hint, Undo, Redo, Pause,
    // The focus on the board to a neighbour across one side of its cell,
    // numbered as the sides are (0 up, then clockwise).
    Side0, Side1, Side2, Side3, Side4, Side5,
    Clear,  // Delete or Backspace (which also gives Undo, for the play screen)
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
    WallClock& clock() { return *services_.clock; }
    LevelFiles& levelFiles() { return *services_.levelFiles; }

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
    /// Queues the other click (a right click) on a node; it reaches the
    /// button's onSecondaryClick like a tap reaches its onClick.
    void secondaryTap(Node& node);
    bool secondaryTapPath(const std::string& path);

    /// The pointer as seen in this frame; components read it in update().
    const Pointer& pointer() const { return pointer_; }
    /// The front-end reports the primary button going down at (x, y), on
    /// `target`, the button under it (null: none).
    void pointerPressed(float x, float y, Node* target = nullptr);
    /// The front-end reports the primary button coming up at (x, y) over
    /// `target`. As buttons do everywhere, the tap counts when the pointer
    /// comes up on the button it went down on and no drag took the press.
    void pointerReleased(float x, float y, Node* target = nullptr);
    /// The front-end reports the pointer moving to (x, y).
    void pointerMoved(float x, float y);
    /// The front-end reports the wheel turning by `steps` (positive: on).
    void pointerWheel(float steps);
    /// A dragged list takes the press it moves with, so it opens nothing.
    void claimPointer() { pointer_.claimed = true; }
    /// The button the held pointer went down on; empty when none, or when
    /// a drag has taken the press.
    const std::string& pressedPath() const;
    /// The front-end reports a key going down; it lasts for the next frame.
    void keyPressed(Key key) { keys_.push_back(key); }
    /// True when `key` went down before this frame.
    bool wasPressed(Key key) const;

    /// Less motion on screen: spins stand still, and screens read it to turn
    /// and open things at once. The app layer sets it from the setting.
    void setReducedMotion(bool reduced) { reducedMotion_ = reduced; }
    bool reducedMotion() const { return reducedMotion_; }
    /// The front-end hands in a file the player dropped or picked; the
    /// screen that takes files takes it in the next frame, any other lets
    /// it go. A newer file replaces one not yet taken.
    void handFile(HandedFile file) { handed_ = std::move(file); }
    /// The file handed in before this frame, once; none when there is none.
    std::optional<HandedFile> takeHandedFile() {
        std::optional<HandedFile> out;
        out.swap(handed_);
        return out;
    }

    /// The front-end can end the game (the desktop; a web page cannot close
    /// itself): screens then offer a way to quit.
    void allowQuit() { canQuit_ = true; }
    bool canQuit() const { return canQuit_; }
    /// Asks the front-end to end the game after this frame, where it can.
    void quit() {
        if (canQuit_) quitRequested_ = true;
    }
    bool quitRequested() const { return quitRequested_; }

    /// The app goes to the background or loses focus. A phone often kills an
    /// app there instead of ending it, so every write so far is made durable.
    void onBackground();

    /// Runs one frame: taps, component updates, routines, due timers,
    /// animations, then a pending screen switch. `dt` is kept in double
    /// precision for the timers and spins: a loop that steps whole display
    /// periods brings a spin back to the same angles turn after turn.
    void frame(double dt);
    /// Runs frames of `frameDt` until `seconds` of play time have passed.
    void advance(double seconds, float frameDt = 1.0f / 60.0f);
    /// How long the app may be left alone before something on screen
    /// changes by itself: 0 while anything moves (a spin, a tween, a routine,
    /// a queued tap or screen switch), else the play time until the next
    /// delayed or repeating call falls due (or the store's next try at
    /// its file, while it waits for one); infinity when none is pending.
    /// A front-end waits that long for input instead of running frames.
    double idleFor();
    /// Play time since the App started.
    double time() const { return time_; }
    std::uint64_t frameCount() const { return frames_; }

private:
    void deliverTaps();
    void runUpdates(float dt);
    void runAnimations(double dt);

    Services services_;
    SceneManager scenes_;
    std::vector<std::function<void()>> pollers_;
    struct QueuedTap {
        std::string path;  // resolved when delivered
        bool secondary = false;
    };
    std::deque<QueuedTap> taps_;
    Pointer pointer_;  // press, release and wheel last one frame; the position stays
    std::string pressedPath_;
    std::vector<Key> keys_;
    std::optional<HandedFile> handed_;
    double time_ = 0;
    std::uint64_t frames_ = 0;
    bool canQuit_ = false, quitRequested_ = false;
    bool reducedMotion_ = false;
};

/// Runs a button's click as a tap would: only when the node is drawn and its
/// hit box is on.
bool clickButton(Node& node);
/// The same for the other click; false also when the button has none.
bool secondaryClickButton(Node& node);

}  // namespace tw
