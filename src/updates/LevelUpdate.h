#pragma once
// The level update check and the level downloads, as routines of the screen
// that starts them (the level select and the play screen both do), so they
// stop where they are when the player leaves that screen.
//
// The check asks the level service which version of each level of a section
// it has, and starts one download per level whose version differs from the
// one recorded here. A download replaces the level file only with a body that
// is a usable level document, and records the version only once the file is
// safely in place; anything else leaves file and version as they were, so a
// later check simply finds the level again.

#include <memory>
#include <string>
#include <vector>

#include "platform/Http.h"
#include "platform/Scheduler.h"
#include "updates/ServerLevel.h"

namespace tw {

class Files;
class Log;
class Scene;
class Store;

/// Which screen runs the routines; each writes its own diagnostic lines.
enum class UpdateScreen { LevelSelect, PlayScreen };

/// Where the level service lives. The one setting of the level updates: the
/// desktop app may point it at a level maker's own service, a web build
/// names the one it was built for.
struct LevelService {
    /// Scheme, host and any leading path, ending in "/"; empty while no
    /// service is configured, and then no screen asks one.
    static std::string baseAddress;

    /// Points the game at another service (a level maker's own, from the
    /// desktop app's command line). Takes http and https addresses only and
    /// adds the closing "/" when it is missing; returns false and changes
    /// nothing for anything else.
    static bool setBaseAddress(std::string address);

    /// The address of the check for `section` on `base`.
    static std::string checkUrl(const std::string& base, int section);
};

/// Request limits of the two kinds of request.
HttpLimits levelListLimits();  // the list: up to 4 MiB
HttpLimits levelFileLimits();  // one level: up to 1 MiB

/// What the check and its downloads work with; the screen's own list and
/// routines are referred to, not copied.
struct LevelUpdateContext {
    int section;
    Store& store;
    Files& files;
    Http& http;
    Log& log;
    std::string baseAddress;
    UpdateScreen screen;
    std::vector<ServerLevel>& needUpdateLevel;
    Routines& routines;
    HttpLimits listLimits = levelListLimits();
    HttpLimits fileLimits = levelFileLimits();
};

/// The context a screen uses: its scene's services and routines, the
/// current section (LevelScript::sectionID) and the configured base address.
LevelUpdateContext levelUpdateContext(Scene& scene, UpdateScreen screen, std::vector<ServerLevel>& needUpdateLevel);

/// Starts the check when the screen opens, as long as no more than five
/// checks have been answered in this run and a section is current. Returns
/// whether a check was started.
bool startLevelUpdateCheck(Scene& scene, UpdateScreen screen, std::vector<ServerLevel>& needUpdateLevel);
/// The same with every part given (tests shorten the limits this way).
bool startLevelUpdateCheck(const LevelUpdateContext& context);

/// The check of one section (checkServerLevel): sends its request when
/// made, and when the answer is in fills needUpdateLevel, starts one
/// DownloadLevel per entry and counts the check as answered.
class CheckServerLevel final : public Routine {
public:
    explicit CheckServerLevel(LevelUpdateContext context);
    bool step() override;

private:
    void readAnswer(const std::string& body);

    LevelUpdateContext ctx_;
    std::shared_ptr<HttpRequest> request_;
};

/// The download of one level (downloadLevel): sends its request when made,
/// and when the body is in writes it and records its version, if the body
/// is a usable level document.
class DownloadLevel final : public Routine {
public:
    DownloadLevel(const LevelUpdateContext& context, ServerLevel item);
    bool step() override;

private:
    void keepBody(const std::string& body);
    void refuse(const std::string& why);

    Store& store_;
    Files& files_;
    Log& log_;
    ServerLevel item_;
    std::shared_ptr<HttpRequest> request_;
};

}  // namespace tw
