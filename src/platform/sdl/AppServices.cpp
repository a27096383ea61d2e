/*
 * Builds the services a program hands to the App, picking each implementation from the options and
 * the build target. The log is made first because the store, sound, browser and web share are
 * constructed with a reference to it. A service that was not asked for stays null. The audio and
 * share notice pointers returned beside the services point into objects the services own, so they
 * must not outlive them.
 */
#include "platform/sdl/AppServices.h"

#include <memory>

#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Store.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"
#ifdef __EMSCRIPTEN__
#include "platform/WebHttp.h"
#include "platform/sdl/WebPlatform.h"
#endif

namespace tw {

AssembledServices assembleServices(SdlFrontend& frontend, const ServiceOptions& o, std::unique_ptr<Store> store) {
    AssembledServices out;
    Services& s = out.services;
    std::unique_ptr<Log> log;
    if (o.quietLog) log = std::make_unique<MemoryLog>();
    else log = std::make_unique<StderrLog>(o.debugLog);
    // Moving the unique_ptr hands over ownership but leaves the log at the same address, so this
    // reference stays good.
    Log& logRef = *log;
    s.log = std::move(log);

    // A store passed in wins over savedStore, so store.db is not opened a second time here.
    if (store) {
        s.store = std::move(store);
    } else if (o.savedStore) {
        auto disk = std::make_unique<SqliteStore>(o.dataDir + "/store.db", logRef);
#ifdef __EMSCRIPTEN__
        s.store = std::make_unique<WebStore>(std::move(disk));
#else
        s.store = std::move(disk);
#endif
    } else {
        s.store = std::make_unique<MemoryStore>();
    }
    s.files = std::make_unique<DiskFiles>(o.dataDir, o.assets);
    if (o.sound) {
        auto audio = std::make_unique<SdlAudio>(o.assets + "/sound", logRef);
        out.audio = audio.get();
        s.audio = std::move(audio);
    }
    // A given seed wins over random, and a seed of 0 counts as given because the optional is
    // tested, not its value.
    if (o.seed) s.random = std::make_unique<MersenneRandom>(*o.seed);
    else if (o.random) s.random = std::make_unique<MersenneRandom>();
    if (o.browser) s.browser = std::make_unique<SdlBrowser>(logRef);
    // The screen stays the App's fixed 720 x 1280: the front-end letterboxes
    // the layout into the window, so the layout's size is not the window's.

    auto capturer = frontend.makeShare();
    capturer->dataDir = o.dataDir;
    if (!o.picturesDir.empty()) capturer->picturesDir = o.picturesDir;
#ifdef __EMSCRIPTEN__
    auto share = std::make_unique<WebShare>(std::move(capturer), logRef);
#else
    auto share = std::move(capturer);
#endif
    out.shareNotice = &share->onNotice;
    s.share = std::move(share);
#ifdef __EMSCRIPTEN__
    s.levelFiles = std::make_unique<WebLevelFiles>();
#else
    auto levelFiles = std::make_unique<SdlLevelFiles>(o.dataDir);
    levelFiles->documentsDir = o.documentsDir;
    s.levelFiles = std::move(levelFiles);
#endif

#ifdef __EMSCRIPTEN__
    if (o.online) s.http = std::make_unique<WebHttp>();
#else
    if (o.online) s.http = std::make_unique<CurlHttp>();
#endif
    return out;
}

}  // namespace tw
