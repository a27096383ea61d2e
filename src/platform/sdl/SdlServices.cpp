#include "platform/sdl/SdlServices.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/SdlRenderer.h"

namespace tw {

SdlAudio::SdlAudio(std::string soundDir, Log& log) : soundDir_(std::move(soundDir)), log_(log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.line(std::string("no sound: ") + SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log_.line(std::string("no sound: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::play(const std::string& clip) {
    if (!open_) return;
    auto it = chunks_.find(clip);
    if (it == chunks_.end()) {
        std::string path = soundDir_ + "/" + clip + ".wav";
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) log_.line("silent clip " + clip + ": " + Mix_GetError());
        it = chunks_.emplace(clip, chunk).first;
    }
    if (it->second) Mix_PlayChannel(-1, it->second, 0);
}

void SdlAudio::setMasterVolume(float volume) {
    if (!open_) return;
    int v = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
#if SDL_MIXER_VERSION_ATLEAST(2, 6, 0)
    Mix_MasterVolume(v);
#else
    Mix_Volume(-1, v);
#endif
}

void SdlBrowser::open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) log_.line("cannot open " + url + ": " + SDL_GetError());
}

int SdlScreen::width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlScreen::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlShare::capture(const std::string& path, Written written) {
    pending_.push_back({path, std::move(written)});
}

void SdlShare::send(const ShareRequest& request) {
    log_.line("share: picture " + request.path + " (" + request.mimeType + ")");
    std::string text = request.subject.empty() ? request.text : request.subject + "\n" + request.text;
    if (SDL_SetClipboardText(text.c_str()) != 0) log_.line(std::string("share: no clipboard: ") + SDL_GetError());
    else log_.line("share: text copied to the clipboard");
}

void SdlShare::framePainted() {
    // A callback may ask for another capture; that one waits for the next frame.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& p : due) {
        bool ok = renderer_.savePng(p.path);
        if (p.written) p.written(ok);
    }
}

}  // namespace tw
