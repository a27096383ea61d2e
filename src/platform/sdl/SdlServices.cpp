#include "platform/sdl/SdlServices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Files.h"
#include "platform/sdl/SdlRenderer.h"

namespace tw {

namespace {

// The audio libraries below SDL (ALSA above all) write their own lines to
// stderr when there is no sound card. The game says it once in its own
// words instead, so their lines are held back while the device opens.
class QuietStderr {
public:
    QuietStderr() {
#ifndef __EMSCRIPTEN__
        // Text buffered before the switch still belongs on the real stderr; the destructor flushes
        // again so that held-back text goes to /dev/null before the descriptor is restored.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        // Redirects only when the original could be saved, since otherwise there would be no way
        // back. The duplicate keeps /dev/null open, so the first descriptor can be closed.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
#endif
    }
    ~QuietStderr() {
#ifndef __EMSCRIPTEN__
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
#endif
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

SdlAudio::SdlAudio(std::string soundDir, Log& log) : soundDir_(std::move(soundDir)), log_(log) {}

namespace {
// The audio libraries write their own complaints to stderr: callers keep
// them quiet, the game says what matters in one line.
bool openDevice() {
    // 1024 sample frames at 44100 Hz are about 23 ms of sound per buffer. The device may settle on
    // other values, which is why callers read them back with Mix_QuerySpec.
    return Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
}
}  // namespace

void SdlAudio::open() {
    if (open_ || tried_) return;
    tried_ = true;
    bool opened = false;
    {
        // The block ends before the log line below, so stderr is back by the time the failure is
        // reported.
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            opened = openDevice();
            // Undone here because the destructor returns early when open_ is false.
            if (!opened) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (!opened) {
        log_.line(kNoSound);
        return;
    }
    open_ = true;
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    // The quiet time counts from the opening, so a device that has played nothing yet is not
    // closed at once.
    lastSound_ = SDL_GetTicks();
    setMasterVolume(volume_);
}

void SdlAudio::rest() {
    if (!open_ || resting_) return;
    const Uint32 now = SDL_GetTicks();
    // A clip still sounding moves the mark forward, so a long one is not cut off and the quiet
    // time starts near its end.
    if (Mix_Playing(-1) > 0) {
        lastSound_ = now;
        return;
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 704 gives
    // 1000 ms.
    if (now - lastSound_ < quietMs_) return;
    Mix_CloseAudio();
    resting_ = true;
}

bool SdlAudio::wake() {
    resting_ = false;
    bool opened = false;
    {
        QuietStderr quiet;
        opened = openDevice();
    }
    if (!opened) {
        // The device went away while it rested: silent from now on.
        open_ = false;
        log_.line(kNoSound);
        return false;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    // Loaded clips hold samples in the old device's format. One converted for 44100 Hz would run
    // about 9% fast at 48000 Hz.
    if (frequency != frequency_ || format != format_ || channels != channels_) {
        // A device of another format: the clips load again, converted to it.
        for (auto& [name, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        // This also forgets the null entries, so a missing clip is looked for, and logged, once
        // more.
        chunks_.clear();
        frequency_ = frequency;
        format_ = format;
        channels_ = channels;
    }
    setMasterVolume(volume_);
    return true;
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    // Playback stops before the chunks are freed, because the mixer reads their samples while they
    // sound. A resting device has nothing playing and is already closed.
    if (!resting_) Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    if (!resting_) Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::play(const std::string& clip) {
    if (!open_) return;
    if (resting_ && !wake()) return;
    lastSound_ = SDL_GetTicks();
    auto it = chunks_.find(clip);
    if (it == chunks_.end()) {
        std::string path = soundDir_ + "/" + clip + ".wav";
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) log_.line("silent clip " + clip + ": " + Mix_GetError());
        // A failed load is stored as null, so later calls neither read the disk nor log again.
        it = chunks_.emplace(clip, chunk).first;
    }
    // Channel -1 picks the first free one; when all are busy the clip is dropped.
    if (it->second) Mix_PlayChannel(-1, it->second, 0);
}

void SdlAudio::setMasterVolume(float volume) {
    // Kept even without a device: open() and wake() pass it back in here once they have one.
    volume_ = volume;
    if (!open_) return;
    // MIX_MAX_VOLUME is 128, so 0.5 gives 64 and 0.3 gives 38.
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

void SdlShare::capture(const std::string& path, Written written) {
    pending_.push_back({path, std::move(written)});
}

namespace {

// The player's folder of one kind: the XDG setting, else the usual one in
// the home folder when it is there, else the private data directory.
std::string userFolder(const char* xdg, const char* home, const char* usual, const std::string& dataDir) {
    namespace fs = std::filesystem;
    if (xdg && *xdg) return xdg;
    std::error_code ec;
    if (home && *home) {
        fs::path folder = fs::path(home) / usual;
        if (fs::is_directory(folder, ec)) return folder.string();
    }
    return dataDir;
}

}  // namespace

std::string picturesFolder(const char* xdgPictures, const char* home, const std::string& dataDir) {
    return userFolder(xdgPictures, home, "Pictures", dataDir);
}

std::string documentsFolder(const char* xdgDocuments, const char* home, const std::string& dataDir) {
    return userFolder(xdgDocuments, home, "Documents", dataDir);
}

std::string SdlLevelFiles::folder() const {
    return documentsDir.empty() ? documentsFolder(SDL_getenv("XDG_DOCUMENTS_DIR"), SDL_getenv("HOME"), dataDir_)
                                : documentsDir;
}

std::string SdlLevelFiles::save(const std::string& stem, const std::string& text) {
    namespace fs = std::filesystem;
    const std::string dir = folder();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // A file already there is the player's: never written over.
    std::string name = stem + ".json";
    for (int n = 2; fs::exists(fs::path(dir) / name, ec); ++n) name = stem + "-" + std::to_string(n) + ".json";
    std::ofstream out(fs::path(dir) / name, std::ios::binary);
    out << text;
    out.close();
    if (!out) return "The level could not be saved in " + homeRelative(dir, SDL_getenv("HOME"));
    // Two short lines: the toast is narrow and a full path is long.
    return "Saved to " + homeRelative(dir, SDL_getenv("HOME")) + "\n" + name;
}

std::optional<HandedFile> SdlLevelFiles::pick() {
    namespace fs = std::filesystem;
    const std::string dir = folder();
    std::error_code ec;
    fs::path newest;
    fs::file_time_type newestAt{};
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("tarnwell-level", 0) != 0 || it->path().extension() != ".json") continue;
        const fs::file_time_type at = it->last_write_time(ec);
        if (!ec && (newest.empty() || at > newestAt)) newest = it->path(), newestAt = at;
    }
    if (newest.empty())
        return HandedFile{"", "", "no level file in " + homeRelative(dir, SDL_getenv("HOME")) +
                                      ": drop one on the window"};
    return readHandedFile(newest.string());
}

std::string freshPictureName(const std::string& dir, std::time_t when) {
    namespace fs = std::filesystem;
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string("tarnwell-") + stamp;
    std::error_code ec;
    std::string name = base + ".png";
    // The first name has no number, so a second share in the same second gets -2. A check that
    // fails with an error counts as a free name and ends the loop.
    for (int n = 2; fs::exists(fs::path(dir) / name, ec); ++n) name = base + "-" + std::to_string(n) + ".png";
    return name;
}

std::string homeRelative(const std::string& path, const char* home) {
    if (!home || !*home) return path;
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (path == h) return "~";
    // The slash test keeps a longer sibling name from matching: with home /home/sam,
    // /home/sam/Pictures becomes ~/Pictures but /home/samuel stays whole.
    if (path.size() > h.size() && path.compare(0, h.size(), h) == 0 && path[h.size()] == '/')
        return "~" + path.substr(h.size());
    return path;
}

void SdlShare::send(const ShareRequest& request) {
    if (request.path.empty()) {
        // Words only: they go to the clipboard, ready to paste.
        const bool clipped = SDL_SetClipboardText(request.text.c_str()) == 0;
        log_.line(clipped ? "share: text copied to the clipboard"
                          : std::string("share: no clipboard: ") + SDL_GetError());
        if (onNotice) onNotice(clipped ? "Copied to the clipboard" : "The clipboard could not be reached");
        return;
    }
    namespace fs = std::filesystem;
    const char* home = SDL_getenv("HOME");
    const std::string dir = picturesDir.empty() ? picturesFolder(SDL_getenv("XDG_PICTURES_DIR"), home, dataDir)
                                                : picturesDir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string name = freshPictureName(dir, std::time(nullptr));
    const fs::path target = fs::path(dir) / name;
    // The capture stays where it is: the game writes it afresh for every
    // share, so each copy must be a file of its own.
    const bool copied = fs::copy_file(request.path, target, fs::copy_options::none, ec);
    if (copied) log_.line("share: picture saved to " + target.string());
    else log_.line("share: cannot copy " + request.path + " to " + target.string() + ": " + ec.message());

    std::string text = request.subject.empty() ? request.text : request.subject + "\n" + request.text;
    const bool clipped = SDL_SetClipboardText(text.c_str()) == 0;
    if (clipped) log_.line("share: text copied to the clipboard");
    else log_.line(std::string("share: no clipboard: ") + SDL_GetError());

    if (!onNotice) return;
    // Two short lines: the toast is narrow and a full path is long.
    if (copied) onNotice("Picture saved to " + homeRelative(dir, home) + "\n" + name);
    else onNotice("The picture could not be saved");
}

void SdlShare::framePainted() {
    // A callback may ask for another capture; that one waits for the next frame.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& p : due) {
        // A failed save still reaches the callback, as false.
        bool ok = renderer_.savePng(p.path);
        if (p.written) p.written(ok);
    }
}

std::string findAssets(const std::string& sourceAssets) {
    namespace fs = std::filesystem;
    std::vector<std::string> candidates;
    if (char* base = SDL_GetBasePath()) {
        std::string dir = base;
        SDL_free(base);
        // SDL's base path ends in a separator, so names are appended directly: /usr/bin/ leads to
        // /usr/share/tarnwell/assets through the last entry.
        candidates = {dir + "assets", dir + "../assets", dir + "../share/tarnwell/assets"};
    }
    candidates.push_back(sourceAssets);
    for (const std::string& c : candidates) {
        std::error_code ec;
        if (!c.empty() && fs::is_directory(c, ec)) return fs::weakly_canonical(c, ec).string();
    }
    return "assets";
}

}  // namespace tw
