#include "platform/App.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw {

App::App(Services services) : services_(std::move(services)), scenes_(*this) {
    if (!services_.log) services_.log = std::make_unique<StderrLog>();
    if (!services_.store) services_.store = std::make_unique<MemoryStore>();
    if (!services_.files) services_.files = std::make_unique<DiskFiles>("data", "assets");
    if (!services_.audio) services_.audio = std::make_unique<RecordingAudio>();
    if (!services_.random) services_.random = std::make_unique<MersenneRandom>();
    if (!services_.browser) services_.browser = std::make_unique<RecordingBrowser>();
    if (!services_.screen) services_.screen = std::make_unique<FixedScreen>();
    if (!services_.http) services_.http = std::make_unique<OfflineHttp>();
    if (!services_.share) services_.share = std::make_unique<RecordingShare>();
    if (!services_.levelFiles) services_.levelFiles = std::make_unique<RecordingLevelFiles>();
    // The real clock even headless: the daily level is the player's own
    // day's. Tests that look at dates set a fixed one.
    if (!services_.clock) services_.clock = std::make_unique<SystemClock>();
    // Requests move on and finish here, before anything of the frame looks at them.
    addPoller([this] { services_.http->poll(); });
    // A store that met its file held by another program tries again, a
    // moment at a time, instead of holding up a frame until it is free.
    addPoller([this] { services_.store->poll(); });
}

App::~App() {
    // The screen goes first: its components may still use the services.
    scenes_.closeCurrent();
    services_.store->flush();
}

void App::openScene(const std::string& name) {
    scenes_.load(name);
    scenes_.applyPending();
}

void App::pointerPressed(float x, float y, Node* target) {
    pointer_.pressed = true;
    pointer_.down = true;
    pointer_.claimed = false;
    pointer_.x = pointer_.pressX = x;
    pointer_.y = pointer_.pressY = y;
    pressedPath_ = target ? target->path() : std::string{};
}

void App::pointerReleased(float x, float y, Node* target) {
    const bool wasDown = pointer_.down;
    pointer_.released = true;
    pointer_.down = false;
    pointer_.x = x;
    pointer_.y = y;
    std::string pressed = std::move(pressedPath_);
    pressedPath_.clear();
    // Sliding off the button cancels the tap, and so does dragging a list.
    if (wasDown && target && !pointer_.claimed && target->path() == pressed) tap(*target);
}

void App::pointerWheel(float steps) { pointer_.wheel += steps; }

const std::string& App::pressedPath() const {
    static const std::string none;
    return pointer_.claimed ? none : pressedPath_;
}

bool App::wasPressed(Key key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

void App::pointerMoved(float x, float y) {
    pointer_.x = x;
    pointer_.y = y;
}

void App::onBackground() {
    // Sound and terms settings are written without a flush of their own;
    // this is their last chance before the process may be killed.
    services_.store->flush();
}

void App::tap(Node& node) { taps_.push_back({node.path(), false}); }

void App::secondaryTap(Node& node) { taps_.push_back({node.path(), true}); }

bool App::tapPath(const std::string& path) {
    Scene* s = scene();
    if (!s) return false;
    Node* n = s->root().findPath(path);
    if (!n) return false;
    tap(*n);
    return true;
}

bool App::secondaryTapPath(const std::string& path) {
    Scene* s = scene();
    Node* n = s ? s->root().findPath(path) : nullptr;
    if (!n) return false;
    secondaryTap(*n);
    return true;
}

bool clickButton(Node& node) {
    if (!node.button || !node.button->hitBox || !node.isDrawn()) return false;
    if (node.button->onClick) node.button->onClick();
    return true;
}

bool secondaryClickButton(Node& node) {
    if (!node.button || !node.button->hitBox || !node.isDrawn() || !node.button->onSecondaryClick) return false;
    node.button->onSecondaryClick();
    return true;
}

void App::deliverTaps() {
    while (!taps_.empty()) {
        QueuedTap queued = std::move(taps_.front());
        taps_.pop_front();
        const std::string& path = queued.path;
        Scene* s = scene();
        if (!s) continue;
        // While a screen slides in or away, what is under the finger is
        // about to change: a press then would open the wrong thing.
        if (s->inTransition()) continue;
        // Paths start with the screen root's name; a tap queued on another
        // screen finds nothing here.
        const std::string& rootName = s->root().name();
        if (path.compare(0, rootName.size(), rootName) != 0) continue;
        std::string rest = path.size() > rootName.size() ? path.substr(rootName.size() + 1) : std::string{};
        Node* n = rest.empty() ? &s->root() : s->root().findPath(rest);
        if (n && queued.secondary) secondaryClickButton(*n);
        else if (n) clickButton(*n);
        // A tap may ask for another screen; the rest of the taps were meant
        // for this one.
        if (!scenes_.pending().empty()) taps_.clear();
    }
}

void App::runUpdates(float dt) {
    Scene* s = scene();
    if (!s) return;
    std::vector<Component*> due;
    s->root().visit([&](Node& n) {
        for (auto& c : n.components()) due.push_back(c.get());
    });
    // Removed nodes are kept until the end of the frame, so these pointers
    // stay valid; a node removed or hidden meanwhile is no longer drawn.
    for (Component* c : due)
        if (c->node().isDrawn()) c->update(dt);
}

void App::runAnimations(double dt) {
    Scene* s = scene();
    if (!s) return;
    const float tweenDt = static_cast<float>(dt);
    std::vector<std::function<void()>> ended;
    s->root().visit([&](Node& n) {
        if (n.spin && n.spin->enabled && n.isDrawn() && n.spin->duration > 0 && reducedMotion_) {
            // Standing still, a running fan or pump is told from a stopped
            // one (at its rest angle) by standing an eighth of a turn on.
            n.rotation = n.spin->from + (n.spin->to - n.spin->from) / 8;
        } else if (n.spin && n.spin->enabled && n.isDrawn() && n.spin->duration > 0) {
            Spin& sp = *n.spin;
            sp.elapsed += dt;
            // Frame steps add up to a whole turn only to within rounding: a
            // turn that ends within a nanosecond of its duration ends exactly
            // there, so each turn starts from the same time as the last and
            // passes through the same angles.
            constexpr double kNearly = 1e-9;
            while (sp.elapsed >= sp.duration - kNearly) sp.elapsed -= sp.duration;
            if (std::fabs(sp.elapsed) < kNearly) sp.elapsed = 0;
            n.rotation = static_cast<float>(sp.from + (sp.to - sp.from) * (sp.elapsed / sp.duration));
        }
        for (auto& t : n.tweens) {
            t.elapsed += tweenDt;
            float p = t.duration > 0 ? (t.elapsed - t.delay) / t.duration : (t.elapsed >= t.delay ? 1.0f : 0.0f);
            if (p < 0) p = 0;
            // Frame times add up in floats: 50 frames of 0.05 s fall just
            // short of 2.5 s, and the tween must not end a frame late.
            if (p > 1 - 1e-4f) p = 1;
            float k = t.curve.evaluate(p);
            Vec3 v{t.from.x + (t.to.x - t.from.x) * k, t.from.y + (t.to.y - t.from.y) * k,
                   t.from.z + (t.to.z - t.from.z) * k};
            if (t.property == Tween::Property::Position) n.position = v;
            else if (t.property == Tween::Property::Rotation) n.rotation = v.x;
            else if (t.property == Tween::Property::Opacity) {
                if (n.sprite) n.sprite->tint.a = v.x;
            } else n.scale = v;
            if (p >= 1) {
                t.done = true;
                if (t.onEnd) ended.push_back(std::move(t.onEnd));
            }
        }
        std::erase_if(n.tweens, [](const Tween& t) { return t.done; });
    });
    for (auto& fn : ended) fn();
}

void App::frame(double dt) {
    ++frames_;
    time_ += dt;
    for (auto& poll : pollers_) poll();
    deliverTaps();
    if (Scene* s = scene()) {
        runUpdates(static_cast<float>(dt));
        s->routines().stepAll();
        s->scheduler().advance(dt);
        runAnimations(dt);
    }
    // The frame is drawn now: screen captures asked for during it are taken.
    services_.share->frameDrawn();
    if (Scene* s = scene()) s->emptyGraveyard();
    // A press or release belongs to the frame that saw it.
    pointer_.pressed = false;
    pointer_.released = false;
    pointer_.wheel = 0;
    keys_.clear();
    handed_.reset();
    scenes_.applyPending();
}

double App::idleFor() {
    Scene* s = scene();
    if (!taps_.empty() || !scenes_.pending().empty()) return 0;
    // A store waiting for its file is tried again from the frames' polls,
    // so a still screen wakes for it.
    const double store = services_.store->waiting() ? SqliteStore::kRetryMs / 1000.0
                                                    : std::numeric_limits<double>::infinity();
    if (!s) return store;
    if (s->routines().count() > 0) return 0;
    bool moving = false;
    // The same test as runAnimations: a spin moves only while drawn, and
    // not at all with less motion; a tween until it ends.
    const bool spins = !reducedMotion_;
    s->root().visit([&](Node& n) {
        if (!n.tweens.empty() || (spins && n.spin && n.spin->enabled && n.spin->duration > 0 && n.isDrawn()))
            moving = true;
    });
    return moving ? 0 : std::min(store, s->scheduler().untilNextDue());
}

void App::advance(double seconds, float frameDt) {
    double end = time_ + seconds - 1e-9;
    while (time_ < end) frame(frameDt);
}

}  // namespace tw
