#pragma once
// Screens: a named tree of nodes with its own timers and routines, built by a
// registered builder and replaced as a whole at a safe point after a frame.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Node.h"
#include "platform/Scheduler.h"

namespace tw {

class App;

class Scene {
public:
    Scene(std::string name, App& app);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Node& root() { return *root_; }
    Scheduler& scheduler() { return scheduler_; }
    Routines& routines() { return routines_; }
    App& app() { return app_; }

    /// Keeps a removed subtree alive until the end of the frame, so that code
    /// still running in this frame never touches a destroyed node.
    void bury(std::unique_ptr<Node> node) { graveyard_.push_back(std::move(node)); }
    void emptyGraveyard() { graveyard_.clear(); }

    /// A transition of the screen starts or ends; taps are dropped while
    /// one runs.
    void beginTransition() { ++transitions_; }
    void endTransition() {
        if (transitions_ > 0) --transitions_;
    }
    bool inTransition() const { return transitions_ > 0; }

private:
    std::string name_;
    App& app_;
    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Node>> graveyard_;
    int transitions_ = 0;
    // Declared after the tree so they are destroyed first: they may hold
    // pointers into it.
    Scheduler scheduler_;
    Routines routines_;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    explicit SceneManager(App& app) : app_(app) {}
    void registerScene(const std::string& name, Builder builder);
    /// Adds what every screen has, built after each screen's own builder
    /// and before its components start (the keyboard's focus).
    void addToEveryScene(Builder builder) { everyScene_.push_back(std::move(builder)); }
    bool has(const std::string& name) const { return builders_.count(name) != 0; }

    /// Asks for `name` to replace the current screen at the end of this frame.
    void load(const std::string& name) { pending_ = name; }
    const std::string& pending() const { return pending_; }
    /// Destroys the current screen and builds the pending one, if any.
    void applyPending();
    Scene* current() { return current_.get(); }
    /// Destroys the current screen without opening another (shutting down).
    void closeCurrent() { current_.reset(); }

private:
    App& app_;
    std::map<std::string, Builder> builders_;
    std::vector<Builder> everyScene_;
    std::unique_ptr<Scene> current_;
    std::string pending_;
};

}  // namespace tw
