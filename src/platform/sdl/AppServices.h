#pragma once
// The one way the programs on the SDL front-end (the desktop game, the web
// page, tools/drive and the front-end benchmark) assemble their services.
// What a program does not ask for is left to the App's headless stand-ins:
// no sound, no browser, an offline network, a recording share.

#include <functional>
#include <string>

#include "platform/App.h"

namespace tw {

class SdlFrontend;

struct ServiceOptions {
    std::string assets;   // the shipped assets
    std::string dataDir;  // the private data folder: the store and shared pictures
    /// The store in dataDir/store.db (in the browser, made durable by the
    /// page); otherwise in memory, gone with the run.
    bool savedStore = false;
    bool sound = false;    // play assets/sound through SDL
    bool browser = false;  // open links in the player's browser
    bool online = false;   // the real HTTP client: curl, or fetch in the browser
    bool random = false;   // a randomly seeded generator
    bool quietLog = false; // keep the log in memory instead of on stderr
    /// Where shared pictures go; empty for the player's pictures folder.
    std::string picturesDir;
};

struct AssembledServices {
    Services services;
    /// The share's "your picture went there" hook, for the program to point
    /// at a toast once the App exists.
    std::function<void(const std::string& message)>* shareNotice = nullptr;
};

AssembledServices assembleServices(SdlFrontend& frontend, const ServiceOptions& options);

}  // namespace tw
