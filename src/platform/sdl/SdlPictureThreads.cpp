#include "platform/sdl/SdlRendererParts.h"

#include <vector>


namespace tw {

using namespace renderer_parts;

void SdlRenderer::plan(Scene* scene, bool forCapture) {
    rasterisedBefore_ = rasterised_;
    rasterised_ = 0;
#ifdef __EMSCRIPTEN__
    // The browser build runs on one thread.
    (void)scene;
    (void)forCapture;
#else
    if (!scene || (!opened_ && rasterisedBefore_ < 2)) return;
    if (pool_.threads() == 0 || rasterThreads_ == 0) return;
    jobs_ = std::make_shared<Jobs>();
    pass_ = Pass::Pictures;
    planSeen_.clear();
    planned_.clear();
    collect(scene, forCapture);
    pass_ = Pass::Draw;
    ops_.clear();
    std::vector<Job>& list = jobs_->list;
    if (list.size() < 2) {
        jobs_.reset();
        return;
    }
    // The largest first: they take longest, and the frame waits for the last.
    auto pixels = [](const Job& j) { return static_cast<long long>(std::get<1>(j.key)) * std::get<2>(j.key); };
    std::stable_sort(list.begin(), list.end(), [&](const Job& x, const Job& y) { return pixels(x) > pixels(y); });
    const std::size_t workers = std::min<std::size_t>({list.size(), pool_.threads(), rasterThreads_});
    // A task the pool comes to after the frame has taken every picture
    // finds the list closed and leaves it.
    for (std::size_t i = 0; i < workers; ++i)
        pool_.run([list = jobs_] {
            Jobs& jobs = *list;
            std::unique_lock lock(jobs.mutex);
            if (jobs.closed) return;
            ++jobs.busy;
            for (;;) {
                auto job = std::find_if(jobs.list.begin(), jobs.list.end(), [](const Job& j) { return j.state == 0; });
                if (job == jobs.list.end()) break;
                job->state = 1;
                lock.unlock();
                runJob(*job);
                lock.lock();
                job->state = 2;
                jobs.done.notify_all();
            }
            --jobs.busy;
            jobs.done.notify_all();
        });
    // Meanwhile the frame's new text is drawn here (the font is not safe to
    // share between threads), so that the frame then mostly waits for the
    // largest picture alone.
    pass_ = Pass::Texts;
    collect(scene, forCapture);
    pass_ = Pass::Draw;
    ops_.clear();
#endif
}

void SdlRenderer::bakeAhead(Scene* scene) {
    if (!startAhead()) return;
    Node& root = scene->root();
    bakeAheadFrom(root, root.parent() ? worldTransform(*root.parent()) : Affine2{}, false, aheadJobs_);
}

void SdlRenderer::bakeAheadFrom(Node& node, const Affine2& parent, bool moving, std::vector<Job>& jobs) {
    if (!node.isShown()) return;
    moving = moving || !node.tweens.empty();
    const Affine2 world = parent * restingTransform(node);
    const std::string* name = pictureOf(node);
    if (moving && name && !name->empty() && ahead_->urgent() < kAheadMost) {
        // The key drawPicture will bake it under once it stands still: a
        // tile's at the end of its turn, a dialog's once it has grown in.
        const Art& a = art(*name);
        const Placement p = decompose(world);
        const Pose pose = poseOf(a, p);
        if (!a.missing && !(a.solid && std::fabs(p.angle) < 1e-3f) && pose.sx >= 1e-3f && pose.sy >= 1e-3f &&
            pose.ew >= 1 && pose.eh >= 1 && p.scaleX > 0 && p.scaleY > 0)
            queueAhead(BakeKey{*name, pose.ew, pose.eh, pose.quarter}, a, jobs);
    }
    for (auto& child : node.children()) bakeAheadFrom(*child, world, moving, jobs);
}

bool SdlRenderer::standsStill(const Node& node) {
    for (const Node* n = &node; n; n = n->parent())
        if (!n->tweens.empty() || (n->spin && n->spin->enabled)) return false;
    return true;
}

bool SdlRenderer::drewBefore(const std::string& name) const {
    // A picture drawn last frame under another key is likely on the move
    // (placed by a script frame after frame): none baked ahead for it.
    auto it = seenBefore_.lower_bound(BakeKey{name, std::numeric_limits<int>::min(), 0, 0});
    return it != seenBefore_.end() && std::get<0>(*it) == name;
}

void SdlRenderer::queueAhead(BakeKey key, const Art& a, std::vector<Job>& jobs) {
    const auto& [name, w, h, quarter] = key;
    if (quarter < 0 ? rasters_.count(std::make_pair(name, w)) != 0 : baked_.count(key) != 0) return;
    if (ahead_->warm.count(key)) {
        // Being warmed, or waiting for the worker to find the time.
        ahead_->hurry(key);
        return;
    }
    if (ahead_->urgent() >= kAheadMost || !ahead_->asked.insert(key).second) return;
    Job job;
    job.key = key;
    job.art = &a;
    // The worker turns its own copy: the kept one may go meanwhile.
    if (quarter >= 0)
        if (SDL_Surface* upright = keptUpright(name, w, h)) job.upright = SDL_DuplicateSurface(upright);
    job.keepUpright = keepsUpright(w, h);
    jobs.push_back(std::move(job));
}

bool SdlRenderer::startAhead() {
    if (ahead_) return true;
    if (!bakesAhead_ || pool_.threads() == 0) return false;
    ahead_ = std::make_shared<Ahead>();
    return true;
}

void SdlRenderer::sendAhead(std::vector<Job>& jobs) {
    if (jobs.empty()) return;
    std::lock_guard lock(ahead_->mutex);
    for (Job& job : jobs) ahead_->todo.push_back(std::move(job));
    jobs.clear();
    Ahead::kick(ahead_, pool_);
}

void SdlRenderer::stopAhead() {
    if (!ahead_) return;
    // The bake on the pool now reads this renderer's art: it is waited for.
    std::unique_lock lock(ahead_->mutex);
    for (std::deque<Job>* queue : {&ahead_->todo, &ahead_->later}) {
        for (Job& job : *queue) Ahead::free(job);
        queue->clear();
    }
    ahead_->finished.wait(lock, [this] { return ahead_->running.empty(); });
    lock.unlock();
    ahead_.reset();
}

void SdlRenderer::takeAhead() {
    if (!ahead_) return;
    std::vector<Job> done;
    {
        std::lock_guard lock(ahead_->mutex);
        done.swap(ahead_->done);
    }
    for (Job& job : done) {
        const auto& [name, w, h, quarter] = job.key;
        const bool made = quarter < 0 ? rasters_.count(std::make_pair(name, w)) != 0 : baked_.count(job.key) != 0;
        // Made here meanwhile, or warmed for a screen that has closed.
        if (made || (job.warmFor != 0 && job.warmFor != screens_)) {
            ahead_->forget(job.key);
            Ahead::free(job);
            continue;
        }
        Ready& r = ready_[job.key];
        r.job = std::move(job);
        r.since = frame_;
    }
    // Poses that never came to be drawn (a turn tapped again before it
    // ended). Warmed pictures wait while their screen is shown, however long
    // the player thinks: the next warming walk drops those no longer wanted.
    for (auto it = ready_.begin(); it != ready_.end();) {
        if (it->second.job.warmFor == 0 && frame_ - it->second.since > kAheadFrames) {
            ahead_->forget(it->first);
            Ahead::free(it->second.job);
            it = ready_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::dropReady() {
    for (auto& [key, r] : ready_) {
        if (ahead_) ahead_->forget(key);
        Ahead::free(r.job);
    }
    ready_.clear();
}

void SdlRenderer::awaitAhead() {
    if (!ahead_) return;
    Ahead& ahead = *ahead_;
    std::unique_lock lock(ahead.mutex);
    ahead.finished.wait(lock, [&] { return ahead.idle(); });
}

void SdlRenderer::warmAhead(Scene* scene) {
    // Walked once the screen stands still after it opened or changed: a
    // still screen (fans turning, the player thinking) walks and queues
    // nothing more, so the worker sleeps.
    if (opened_ || tweening_ || rasterised_ > 0) warmDue_ = true;
    if (!warmsAhead_ || !warmDue_ || opened_ || tweening_ || !scene || !scene->root().isDrawn() || !startAhead())
        return;
    warmDue_ = false;
    Node& root = scene->root();
    std::vector<Job> wanted;
    warmFrom(root, root.parent() ? worldTransform(*root.parent()) : Affine2{}, false, false, false, wanted);
    std::set<BakeKey> keys;
    for (const Job& job : wanted) keys.insert(job.key);
    // What was warmed for poses the screen no longer has (a tile turned
    // since) makes room for what it has now.
    auto stale = [&](const BakeKey& key) { return ahead_->warm.count(key) && !keys.count(key); };
    {
        std::lock_guard lock(ahead_->mutex);
        auto& later = ahead_->later;
        for (auto it = later.begin(); it != later.end();) {
            if (!keys.count(it->key)) {
                ahead_->forget(it->key);
                Ahead::free(*it);
                it = later.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto it = ready_.begin(); it != ready_.end();) {
        if (it->second.job.warmFor != 0 && stale(it->first)) {
            ahead_->forget(it->first);
            Ahead::free(it->second.job);
            it = ready_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<Job> jobs;
    for (Job& job : wanted) queueWarm(job.key, *job.art, jobs);
    if (jobs.empty()) return;
    {
        std::lock_guard lock(ahead_->mutex);
        for (Job& job : jobs) ahead_->later.push_back(std::move(job));
        Ahead::kick(ahead_, pool_);
    }
}

void SdlRenderer::warmFrom(Node& node, const Affine2& parent, bool hidden, bool tappable, bool popup,
                           std::vector<Job>& jobs) {
    // A node on the move has no pose to warm yet.
    if (!node.tweens.empty()) return;
    hidden = hidden || !node.isShown();
    tappable = tappable || node.button.has_value();
    // A hidden popup waits shrunk to nothing, and pops in to its own size.
    const bool shrunk = hidden && node.scale.x == 0 && node.scale.y == 0;
    popup = popup || shrunk;
    const Affine2 world = parent * (shrunk ? placed(node.position, Vec3{1, 1, 1}, node.rotation) : localTransform(node));
    const std::string* name = pictureOf(node);
    const float alpha = (node.sprite ? node.sprite->tint.a : 1.0f) * (node.button ? node.button->defaultColor.a : 1.0f);
    // Visible pictures that no tap can turn are drawn as they are now.
    if (name && !name->empty() && alpha > 0 && (hidden || tappable)) {
        const Art& a = art(*name);
        const Placement p = decompose(world);
        const Pose pose = poseOf(a, p);
        // As drawPicture would draw it: no picture for a plain colour, and
        // only small ones (tiles, not backdrops) but for a popup's.
        if (!a.missing && !(a.solid && std::fabs(p.angle) < 1e-3f) && pose.sx >= 1e-3f && pose.sy >= 1e-3f &&
            pose.ew >= 1 && pose.eh >= 1 && (popup || keepsUpright(pose.ew, pose.eh))) {
            // The raster a picture is drawn from when it first shows, and
            // while it turns or grows in (a dialog's panel as well).
            Job raster;
            raster.key = BakeKey{*name, pose.pw, pose.ph, -1};
            raster.art = &a;
            jobs.push_back(std::move(raster));
            // The bake the next frame draws it from, unless it will spin or
            // pop in (it is baked ahead while it grows).
            if (hidden && !popup && !node.spin && p.scaleX > 0 && p.scaleY > 0) {
                Job bake;
                bake.key = BakeKey{*name, pose.ew, pose.eh, pose.quarter};
                bake.art = &a;
                jobs.push_back(std::move(bake));
            }
        }
    }
    for (auto& child : node.children()) warmFrom(*child, world, hidden, tappable, popup, jobs);
}

void SdlRenderer::queueWarm(BakeKey key, const Art& a, std::vector<Job>& jobs) {
    const auto& [name, w, h, quarter] = key;
    if (quarter < 0 ? rasters_.count(std::make_pair(name, w)) != 0 : baked_.count(key) != 0) return;
    if (ahead_->asked.count(key) || ahead_->warm.size() >= kWarmMost) return;
    // What its surfaces will take: the picture, turned into a square large
    // enough for any angle, and the upright raster a bake makes on the way.
    const auto pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::size_t bytes = pixels * 4;
    if (quarter >= 0) {
        const double side = std::ceil(std::hypot(static_cast<double>(w), static_cast<double>(h)));
        bytes = static_cast<std::size_t>(side * side) * 4 + (keptUpright(name, w, h) ? 0 : pixels * 4);
    }
    if (ahead_->warmBytes + bytes > kWarmBytes) return;
    ahead_->asked.insert(key);
    ahead_->warm.emplace(key, bytes);
    ahead_->warmBytes += bytes;
    Job job;
    job.key = key;
    job.art = &a;
    job.warmFor = screens_;
    if (quarter >= 0)
        if (SDL_Surface* upright = keptUpright(name, w, h)) job.upright = SDL_DuplicateSurface(upright);
    job.keepUpright = keepsUpright(w, h);
    jobs.push_back(std::move(job));
}

void SdlRenderer::dropWarm() {
    if (!ahead_) return;
    {
        std::lock_guard lock(ahead_->mutex);
        for (Job& job : ahead_->later) {
            ahead_->forget(job.key);
            Ahead::free(job);
        }
        ahead_->later.clear();
    }
    for (auto it = ready_.begin(); it != ready_.end();) {
        if (it->second.job.warmFor != 0) {
            ahead_->forget(it->first);
            Ahead::free(it->second.job);
            it = ready_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SdlRenderer::fromAhead(const BakeKey& key) {
    if (!ahead_) return false;
    Job job;
    bool here = false;
    if (auto ready = ready_.find(key); ready != ready_.end()) {
        job = std::move(ready->second.job);
        ready_.erase(ready);
    } else if (!ahead_->asked.count(key)) {
        return false;
    } else if (auto mine = std::find_if(aheadJobs_.begin(), aheadJobs_.end(), [&](const Job& j) { return j.key == key; });
               mine != aheadJobs_.end()) {
        // Asked for by this very frame: baked here after all.
        ahead_->forget(key);
        Ahead::free(*mine);
        aheadJobs_.erase(mine);
        return false;
    } else if (!ahead_->await(key, job, here)) {
        ahead_->forget(key);
        return false;
    }
    ahead_->forget(key);
    adopt(job);
    // Rasterised on the worker, not by this frame (unless the worker had
    // not come to it yet).
    if (!here) --rasterised_;
    return true;
}

SdlRenderer::Job SdlRenderer::makeJob(const BakeKey& key, const Art& a) {
    Job job;
    const auto& [name, w, h, quarter] = key;
    if (quarter >= 0) {
        job.upright = keptUpright(name, w, h);
        job.keepUpright = !job.upright && keepsUpright(w, h);
    }
    job.key = key;
    job.art = &a;
    return job;
}

void SdlRenderer::want(BakeKey key, const Art& a) {
    if (!planned_.insert(key).second) return;
    jobs_->list.push_back(makeJob(key, a));
}

void SdlRenderer::rasteriseHere(const BakeKey& key, const Art& a) {
    Job job = makeJob(key, a);
    runJob(job);
    adopt(job);
}

void SdlRenderer::adopt(Job& job) {
    const auto& [name, w, h, quarter] = job.key;
    ++rasterised_;
    SDL_Texture* texture = job.surface ? SDL_CreateTextureFromSurface(renderer_, job.surface) : nullptr;
    if (job.surface && !texture) job.error = SDL_GetError();
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (quarter < 0) {
        if (!texture && reported_.insert("raster:" + name).second)
            log_.line("cannot rasterise picture " + name + ": " + job.error);
        // A failure is cached too, so a broken file costs one attempt per size.
        auto [it, fresh] = rasters_.try_emplace(std::make_pair(name, w));
        if (fresh) {
            it->second.texture = texture;
            it->second.lastUsed = frame_;
            if (texture) it->second.ink = inkOf(job.surface);
            counted(it->second);
        } else if (texture) {
            SDL_DestroyTexture(texture);
        }
    } else {
        if (job.keepUpright && job.upright) keepUpright(name, w, h, job.upright);
        job.upright = nullptr;
        Baked b;
        b.texture = texture;
        b.opaque = job.opaque;
        if (job.surface) {
            b.width = job.surface->w;
            b.height = job.surface->h;
            b.ink = inkOf(job.surface);
        }
        b.lastUsed = frame_;
        auto [it, fresh] = baked_.try_emplace(job.key, b);
        if (fresh) counted(it->second);
        else if (texture) SDL_DestroyTexture(texture);
    }
    if (job.surface) SDL_FreeSurface(job.surface);
    job.surface = nullptr;
}

void SdlRenderer::runJob(Job& job) {
    const auto& [name, w, h, quarter] = job.key;
    job.surface = quarter < 0 ? rasterSurface(*job.art, w, h)
                              : bakeSurface(*job.art, w, h, quarter, job.opaque, job.upright,
                                            job.keepUpright ? &job.upright : nullptr);
    if (!job.surface) job.error = SDL_GetError();
}

bool SdlRenderer::awaitJob(const BakeKey& key) {
    if (!jobs_) return false;
    Jobs& jobs = *jobs_;
    std::unique_lock lock(jobs.mutex);
    auto job = std::find_if(jobs.list.begin(), jobs.list.end(), [&](const Job& j) { return j.key == key; });
    if (job == jobs.list.end()) return false;
    if (job->state == 0) {
        // Not started yet: done here rather than waited for.
        job->state = 1;
        lock.unlock();
        runJob(*job);
        lock.lock();
        job->state = 2;
    }
    // Every picture that is ready meanwhile becomes a texture at once, so
    // that its surface goes before the next one comes.
    for (;;) {
        auto ready = std::find_if(jobs.list.begin(), jobs.list.end(), [](const Job& j) { return j.state == 2; });
        if (ready != jobs.list.end()) {
            ready->state = 3;
            lock.unlock();
            adopt(*ready);
            lock.lock();
            continue;
        }
        // Nothing is ready and the lock is held: the job is still being
        // rasterised, and its thread says so once it is done.
        if (job->state == 3) return true;
        jobs.done.wait(lock);
    }
}

void SdlRenderer::finishJobs() {
    if (!jobs_) return;
    {
        std::unique_lock lock(jobs_->mutex);
        jobs_->closed = true;
        jobs_->done.wait(lock, [this] { return jobs_->busy == 0; });
    }
    // Pictures the frame did not take after all.
    for (Job& job : jobs_->list) {
        if (job.surface) SDL_FreeSurface(job.surface);
        if (job.keepUpright && job.upright) SDL_FreeSurface(job.upright);
    }
    jobs_.reset();
}

}  // namespace tw
