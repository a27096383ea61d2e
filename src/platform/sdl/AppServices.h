#pragma once
// The one way the programs on the SDL front-end (the desktop game, the web
// page, tools/drive and the front-end benchmark) assemble their services.
// What a program does not ask for is left to the App's headless stand-ins:
// no sound, no browser, an offline network, a recording share.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/App.h"

namespace tw {

class SdlAudio;
class SdlFrontend;

struct ServiceOptions {
    std::string assets;   // the shipped assets
    std::string dataDir;  // the private data folder: the store and shared pictures
    /// The store in dataDir/store.db (in the browser, made durable by the
    /// page); otherwise in memory, gone with the run.
    bool savedStore = false;
    /// Play assets/sound through SDL. The device is not opened here: the
    /// program opens it (AssembledServices::audio) when it suits, the
    /// desktop game after its first frame is on screen.
    bool sound = false;
    bool browser = false;  // open links in the player's browser
    bool online = false;   // the real HTTP client: curl, or fetch in the browser
    bool random = false;   // a randomly seeded generator
    /// A generator with this seed instead, for runs that repeat exactly.
    std::optional<std::uint32_t> seed;
    bool quietLog = false; // keep the log in memory instead of on stderr
    bool debugLog = false; // write the debug lines to stderr as well
    /// Where shared pictures go; empty for the player's pictures folder.
    std::string picturesDir;
    /// Where exported levels go; empty for the player's documents folder.
    std::string documentsDir;
};

struct AssembledServices {
    Services services;
    /// The share's "your picture went there" hook, for the program to point
    /// at a toast once the App exists.
    std::function<void(const std::string& message)>* shareNotice = nullptr;
    /// The sound, still closed; null without ServiceOptions::sound.
    SdlAudio* audio = nullptr;
};

/// With `store`, the services keep that store (opened beforehand, say while
/// the window opened) instead of opening their own.
AssembledServices assembleServices(SdlFrontend& frontend, const ServiceOptions& options,
                                   std::unique_ptr<Store> store = nullptr);

}  // namespace tw
