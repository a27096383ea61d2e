#include "platform/SceneManager.h"

#include "platform/App.h"

namespace tw {

Scene::Scene(std::string name, App& app) : name_(std::move(name)), app_(app), root_(std::make_unique<Node>(name_)) {
    root_->scene_ = this;
}

Scene::~Scene() = default;

void SceneManager::registerScene(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

void SceneManager::applyPending() {
    if (pending_.empty()) return;
    std::string name = std::move(pending_);
    pending_.clear();
    auto it = builders_.find(name);
    if (it == builders_.end()) {
        app_.log().line("no screen named " + name);
        return;
    }
    current_.reset();
    current_ = std::make_unique<Scene>(name, app_);
    it->second(*current_);
    for (const Builder& add : everyScene_) add(*current_);
    // Components start in tree order once the whole screen exists, so a
    // controller may look up any object of its screen.
    std::vector<Component*> all;
    current_->root().visit([&](Node& n) {
        for (auto& c : n.components()) all.push_back(c.get());
    });
    for (Component* c : all) {
        // A component may remove another's node while starting (a panel
        // that is no longer needed); that one never starts.
        if (c->node().scene() == current_.get()) c->start();
    }
}

}  // namespace tw
