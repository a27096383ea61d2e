#pragma once
// What the renderer's source files share: its budgets and limits, the
// helpers that free cache entries, and the worker that bakes ahead. The
// renderer is one class in four files: SdlRenderer.cpp draws a frame
// (recording copies, redrawing what changed), SdlPictures.cpp rasterises,
// bakes and keeps pictures, SdlPictureThreads.cpp does that work on worker
// threads, and SdlKeptPixels.cpp keeps the pixels under and of parts that
// turn in place. Only those files include this one.

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/sdl/SdlRenderer.h"

namespace tw::renderer_parts {

// Letterbox bars and the empty play area: dark earth, the play area a shade
// lighter so the edge of the logical screen shows while art is missing.
constexpr SDL_Color kBarColor{0x24, 0x1c, 0x15, 0xff};
constexpr SDL_Color kAreaColor{0x33, 0x28, 0x1f, 0xff};

// The largest side we rasterise to; beyond it a picture is stretched.
constexpr float kMaxRasterSide = 4096;
// The pictures and texts kept ready to draw, in bytes of pixels; past it,
// those drawn longest ago go first.
constexpr std::size_t kCacheBytes = 24u << 20;
// Frames a picture the size of the screen (a backdrop) is kept undrawn: it
// belonged to a screen that has closed.
constexpr std::uint64_t kScreenPictureFrames = 2;
// Pictures up to this share of the screen (tiles, not backdrops) keep
// their upright raster for baking them at other angles.
constexpr double kUprightShare = 16;
// Pictures baked ahead wait this many frames to be drawn, and no more than
// this many are queued or waiting at once.
constexpr std::uint64_t kAheadFrames = 600;
constexpr std::size_t kAheadMost = 48;
// Pictures warmed for a still screen (see SdlRenderer::warmAhead) wait
// as surfaces until they are drawn: no more than this many, of no more
// than this many bytes, are queued or waiting at once.
constexpr std::size_t kWarmMost = 96;
constexpr std::size_t kWarmBytes = kCacheBytes / 2;

inline Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

inline Color multiply(const Color& x, const Color& y) { return Color{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }

// How far past its rectangle a copy may colour pixels: the filter's reach
// and the renderer's rounding of turned and scaled copies.
constexpr int kCopyMargin = 2;
// Kept pixels not drawn for this many frames are dropped (looked for every
// kUnderSweepFrames), and no more than kUnderMost are kept: a few turning
// parts, each at every angle of its turn, a turn lasting a second or two.
constexpr std::uint64_t kUnderFrames = 300;
constexpr std::uint64_t kUnderSweepFrames = 60;
constexpr std::size_t kUnderMost = 1024;
// The most of the picture budget kept pixels may take: room for several
// turning parts at each angle of a turn at 60 frames a second.
constexpr std::size_t kKeptBytes = kCacheBytes / 2;


inline std::size_t textureBytes(SDL_Texture* texture) {
    int w = 0, h = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
}

// Frees what a cache entry holds: its texture, or its surface.
template <typename Entry>
void release(Entry& entry) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
}
template <typename Entry>
    requires requires(Entry e) { e.scaled; }
void release(Entry& entry) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
    for (auto& [size, s] : entry.scaled)
        if (s.texture) SDL_DestroyTexture(s.texture);
}
template <typename Entry>
    requires requires(Entry e) { e.surface; }
void release(Entry& entry) {
    if (entry.surface) SDL_FreeSurface(entry.surface);
}

// Frees a cache's entries that `drop` picks; returns the bytes freed.
template <typename Cache, typename Pick>
std::size_t dropIf(Cache& cache, Pick drop) {
    std::size_t freed = 0;
    for (auto it = cache.begin(); it != cache.end();) {
        if (drop(it->second)) {
            release(it->second);
            freed += it->second.bytes;
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
    return freed;
}

}  // namespace tw::renderer_parts

namespace tw {


// The bakes, ahead of the frame that needs them, of the pictures that will
// be drawn still: those the running tweens come to rest with (a tile at the
// end of its turn), and those a frame showed for the first time, which the
// next frame drawn bakes. That frame then takes them whole from a finished
// surface instead of rasterising and turning them. The pool does one bake
// at a time, each a task of its own, so that a frame's own pictures never
// wait long behind them; the warming of a still screen
// (SdlRenderer::warmAhead) comes after every bake.
struct SdlRenderer::Ahead {
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<Job> todo;
    std::deque<Job> later;  // warming
    std::vector<Job> done;
    std::vector<BakeKey> running;  // the job on the pool now
    bool kicked = false;           // a task for the next job is with the pool
    // Keys queued, being baked, done or waiting in ready_, and those of
    // them that are warming, with the bytes they will take; the renderer's
    // thread only.
    std::set<BakeKey> asked;
    std::map<BakeKey, std::size_t> warm;
    std::size_t warmBytes = 0;

    void forget(const BakeKey& key) {
        asked.erase(key);
        if (auto it = warm.find(key); it != warm.end()) {
            warmBytes -= it->second;
            warm.erase(it);
        }
    }
    // Keys asked for by frames (bakes for tiles coming to rest), not warmed.
    std::size_t urgent() const { return asked.size() - warm.size(); }
    // A frame now wants warming job `key` soon: it goes to the end of the
    // frames' own queue.
    void hurry(const BakeKey& key) {
        std::lock_guard lock(mutex);
        auto it = std::find_if(later.begin(), later.end(), [&](const Job& j) { return j.key == key; });
        if (it == later.end()) return;
        todo.push_back(std::move(*it));
        later.erase(it);
    }

    static void bake(Job& job) {
        const auto& [name, w, h, quarter] = job.key;
        if (quarter < 0) {
            job.surface = rasterSurface(*job.art, w, h);
            if (!job.surface) job.error = SDL_GetError();
            return;
        }
        // The job owns its copy of a kept upright raster, if it had one;
        // else it makes one to keep when the picture is small (a tile's).
        SDL_Surface* made = nullptr;
        job.surface = bakeSurface(*job.art, w, h, quarter, job.opaque, job.upright,
                                  job.upright || !job.keepUpright ? nullptr : &made);
        if (job.upright) SDL_FreeSurface(job.upright);
        job.upright = made;
        job.keepUpright = made != nullptr;
    }
    // Has the pool do the next job, unless it has been asked to already;
    // the mutex is held.
    static void kick(const std::shared_ptr<Ahead>& ahead, WorkerPool& pool) {
        if (ahead->kicked || (ahead->todo.empty() && ahead->later.empty())) return;
        ahead->kicked = pool.run([ahead, &pool] { ahead->next(ahead, pool); });
    }
    void next(const std::shared_ptr<Ahead>& self, WorkerPool& pool) {
        std::unique_lock lock(mutex);
        kicked = false;
        if (todo.empty() && later.empty()) return;
        std::deque<Job>& from = todo.empty() ? later : todo;
        Job job = std::move(from.front());
        from.pop_front();
        running.push_back(job.key);
        lock.unlock();
        bake(job);
        lock.lock();
        running.erase(std::find(running.begin(), running.end(), job.key));
        done.push_back(std::move(job));
        finished.notify_all();
        kick(self, pool);
    }
    bool runs(const BakeKey& key) const { return std::find(running.begin(), running.end(), key) != running.end(); }
    // Nothing queued and nothing on a thread.
    bool idle() const { return todo.empty() && later.empty() && running.empty(); }
    // The bake of `key`, which was asked for: taken out of the queue and
    // done here (`here` says so), or waited for when the worker has it;
    // false when it is not the worker's (any more).
    bool await(const BakeKey& key, Job& job, bool& here) {
        here = false;
        std::unique_lock lock(mutex);
        for (std::deque<Job>* queue : {&todo, &later}) {
            auto queued = std::find_if(queue->begin(), queue->end(), [&](const Job& j) { return j.key == key; });
            if (queued == queue->end()) continue;
            job = std::move(*queued);
            queue->erase(queued);
            lock.unlock();
            bake(job);
            here = true;
            return true;
        }
        finished.wait(lock, [&] { return !runs(key); });
        auto it = std::find_if(done.begin(), done.end(), [&](const Job& j) { return j.key == key; });
        if (it == done.end()) return false;
        job = std::move(*it);
        done.erase(it);
        return true;
    }
    ~Ahead() {
        for (Job& job : todo) free(job);
        for (Job& job : later) free(job);
        for (Job& job : done) free(job);
    }
    static void free(Job& job) {
        if (job.surface) SDL_FreeSurface(job.surface);
        if (job.upright) SDL_FreeSurface(job.upright);
        job.surface = job.upright = nullptr;
    }
};

// A new cache entry's bytes, counted against the budget.
template <typename Entry>
void SdlRenderer::counted(Entry& entry) {
    entry.bytes = renderer_parts::textureBytes(entry.texture);
    cacheBytes_ += entry.bytes;
}

}  // namespace tw
