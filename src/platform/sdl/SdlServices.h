#pragma once
// The desktop services: sound through SDL_mixer, the browser through
// SDL_OpenURL, the window's pixel size, and sharing as a saved picture plus
// the text on the clipboard.

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/Services.h"
#include "platform/Share.h"

namespace tw {

/// Plays assets/sound/<clip>.wav, each clip loaded the first time it is
/// asked for. A missing clip, or a machine without sound, stays silent.
class SdlAudio final : public Audio {
public:
    /// The one line logged when no sound device opens; the game plays on
    /// silently.
    static constexpr const char* kNoSound = "sound off: no audio device";

    /// Plays clips from `soundDir` once open() has found a device.
    SdlAudio(std::string soundDir, Log& log);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    /// Opens the sound device; until then, and for good when there is none,
    /// the game is silent. Opening takes a while on some machines, so the
    /// game does it after its first frame is on screen.
    void open();

    /// Starts `clip` on a free channel, opening a resting device again.
    void play(const std::string& clip) override;
    /// Sets the loudness of all output, 0 (silent) to 1.
    void setMasterVolume(float volume) override;

    /// Closes the device when nothing has played for the quiet time: an
    /// open device keeps a thread mixing silence many times a second, which
    /// is most of what a game left standing on a still screen costs. The
    /// next clip opens it again.
    void rest();
    bool resting() const { return resting_; }
    /// How long no clip may have played before rest() closes the device.
    void setQuietTime(Uint32 ms) { quietMs_ = ms; }

private:
    bool wake();

    std::string soundDir_;
    Log& log_;
    bool open_ = false;
    bool tried_ = false;  // a missing device is looked for and reported once
    bool resting_ = false;
    Uint32 quietMs_ = 5000;
    Uint32 lastSound_ = 0;  // SDL_GetTicks() when a clip last played
    // The device's format; clips are converted to it as they load.
    int frequency_ = 0;
    Uint16 format_ = 0;
    int channels_ = 0;
    float volume_ = 1.0f;  // applied when the device opens
    std::map<std::string, Mix_Chunk*> chunks_;  // null: the clip is missing
};

/// Opens addresses in the system's browser.
class SdlBrowser final : public Browser {
public:
    explicit SdlBrowser(Log& log) : log_(log) {}
    /// Hands `url` to the desktop; logs when it refuses.
    void open(const std::string& url) override;

private:
    Log& log_;
};

class SdlRenderer;

/// Where a shared picture goes on the desktop: $XDG_PICTURES_DIR when set
/// (`xdgPictures`), else `home`/Pictures when that folder exists, else the
/// private data directory. Null or empty values count as unset.
std::string picturesFolder(const char* xdgPictures, const char* home, const std::string& dataDir);

/// Where an exported level goes on the desktop: $XDG_DOCUMENTS_DIR when
/// set, else `home`/Documents when that folder exists, else the private
/// data directory, as picturesFolder() chooses.
std::string documentsFolder(const char* xdgDocuments, const char* home, const std::string& dataDir);

/// A file name in `dir` for a picture taken at `when` (local time) that no
/// existing file has: tarnwell-YYYYMMDD-HHMMSS.png, then -2, -3, ... before
/// the extension when several shares fall in the same second.
std::string freshPictureName(const std::string& dir, std::time_t when);

/// `path` with the home folder written as "~", for showing to the player.
std::string homeRelative(const std::string& path, const char* home);

/// The shipped assets: beside the program as installed or built, else
/// `sourceAssets` (the source tree the program was built from), else
/// "assets" in the working directory.
std::string findAssets(const std::string& sourceAssets);

/// Sharing on the desktop, where there is no share sheet: a capture is the
/// drawn frame saved as PNG; sending copies the picture to the player's
/// pictures folder under a new name, puts the text on the clipboard and
/// tells the game where the picture went.
class SdlShare final : public Share {
public:
    SdlShare(SdlRenderer& renderer, Log& log) : renderer_(renderer), log_(log) {}

    /// The private data directory: the pictures folder of last resort.
    std::string dataDir;
    /// Overrides the pictures folder (the driver keeps its pictures in its
    /// own data directory); empty: picturesFolder() of the environment.
    std::string picturesDir;
    /// Hears a sentence for the player once a share has gone out or failed.
    std::function<void(const std::string& message)> onNotice;

    /// Queues a capture; it is taken once the frame has been drawn.
    void capture(const std::string& path, Written written) override;
    /// Copies the picture to the pictures folder and the text to the
    /// clipboard, then reports where the picture went.
    void send(const ShareRequest& request) override;
    /// The App's end of frame comes before the front-end draws it, so
    /// nothing happens here; see framePainted().
    void frameDrawn() override {}
    /// Takes the queued captures from what has just been drawn, before it
    /// is presented. The front-end calls it once per frame.
    void framePainted();
    /// True while a capture waits for a drawn frame.
    bool hasPendingCapture() const { return !pending_.empty(); }

private:
    struct Pending {
        std::string path;
        Written written;
    };
    SdlRenderer& renderer_;
    Log& log_;
    std::vector<Pending> pending_;
};

/// Level files on the desktop: exported to the documents folder under a
/// name no file there has; an import picks the newest export there (a file
/// from elsewhere is dropped on the window).
class SdlLevelFiles final : public LevelFiles {
public:
    explicit SdlLevelFiles(std::string dataDir) : dataDir_(std::move(dataDir)) {}
    /// Overrides the documents folder (the driver keeps its files in its
    /// own data directory); empty: documentsFolder() of the environment.
    std::string documentsDir;

    std::string save(const std::string& stem, const std::string& text) override;
    std::optional<HandedFile> pick() override;

private:
    std::string folder() const;
    std::string dataDir_;
};

}  // namespace tw
