#pragma once
// The desktop services: sound through SDL_mixer, the browser through
// SDL_OpenURL, the window's pixel size, and sharing as a saved picture plus
// the text on the clipboard.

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
    SdlAudio(std::string soundDir, Log& log);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    /// Starts `clip` on a free channel.
    void play(const std::string& clip) override;
    /// Sets the loudness of all output, 0 (silent) to 1.
    void setMasterVolume(float volume) override;

private:
    std::string soundDir_;
    Log& log_;
    bool open_ = false;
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

/// The renderer's output size in pixels (the window's, at its real density).
class SdlScreen final : public Screen {
public:
    explicit SdlScreen(SDL_Renderer* renderer) : renderer_(renderer) {}
    int width() const override;
    int height() const override;

private:
    SDL_Renderer* renderer_;
};

class SdlRenderer;

/// Sharing on the desktop, where there is no share sheet: a capture is the
/// drawn frame saved as PNG, and sending logs the picture's path and puts
/// the text on the clipboard for the player to paste.
class SdlShare final : public Share {
public:
    SdlShare(SdlRenderer& renderer, Log& log) : renderer_(renderer), log_(log) {}

    /// Queues a capture; it is taken once the frame has been drawn.
    void capture(const std::string& path, Written written) override;
    /// Logs the picture and copies the text to the clipboard.
    void send(const ShareRequest& request) override;
    /// The App's end of frame comes before the front-end draws it, so
    /// nothing happens here; see framePainted().
    void frameDrawn() override {}
    /// Takes the queued captures from what has just been drawn, before it
    /// is presented. The front-end calls it once per frame.
    void framePainted();

private:
    struct Pending {
        std::string path;
        Written written;
    };
    SdlRenderer& renderer_;
    Log& log_;
    std::vector<Pending> pending_;
};

}  // namespace tw
