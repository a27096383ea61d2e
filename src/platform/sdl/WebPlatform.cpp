#include "platform/sdl/WebPlatform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/Json.h"
#include "platform/JsonWriter.h"
#include "platform/Numbers.h"
#include "platform/Services.h"
#include "platform/sdl/DrawMath.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"

namespace tw {

std::string pageText(const char* name) {
    char* raw = reinterpret_cast<char*>(static_cast<std::intptr_t>(EM_ASM_INT(
        {
            var v = Module[UTF8ToString($0)];
            var s = typeof v === "function" ? v() : v;
            if (!s) return 0;
            s = String(s);
            var n = lengthBytesUTF8(s) + 1;
            var p = _malloc(n);
            stringToUTF8(s, p, n);
            return p;
        },
        name)));
    if (!raw) return {};
    std::string text = raw;
    std::free(raw);
    return text;
}

void syncWebDataDir(unsigned flushes) {
    EM_ASM({
        if (Module.tarnwellSyncData) Module.tarnwellSyncData($0);
    }, flushes);
}

void showPageMirror(const std::string& viewJson, bool newScreen) {
    EM_ASM({
        if (Module.tarnwellMirror) Module.tarnwellMirror(UTF8ToString($0), !!$1);
    }, viewJson.c_str(), newScreen ? 1 : 0);
}

void sayOnPage(const std::string& text, bool urgent) {
    EM_ASM({
        if (Module.tarnwellSay) Module.tarnwellSay(UTF8ToString($0), !!$1);
    }, text.c_str(), urgent ? 1 : 0);
}

WebStore* WebStore::open_ = nullptr;

WebStore::WebStore(std::unique_ptr<Store> inner) : inner_(std::move(inner)) {
    open_ = this;
    takeJournal();
}

WebStore::~WebStore() {
    if (open_ == this) open_ = nullptr;
}

void WebStore::setInt(const std::string& key, int value) {
    inner_->setInt(key, value);
    unsaved_[key] = Unsaved{true, value, {}, flushes_ + 1};
    written_ = true;
}

void WebStore::setString(const std::string& key, const std::string& value) {
    inner_->setString(key, value);
    unsaved_[key] = Unsaved{false, 0, value, flushes_ + 1};
    written_ = true;
}

bool WebStore::flush() {
    written_ = false;
    ++flushes_;
    const bool ok = inner_->flush();
    // Even after a refused flush: whatever did reach the file is better
    // kept than lost with the tab.
    writeJournal();
    syncWebDataDir(flushes_);
    return ok;
}

void WebStore::kept(unsigned flushes) {
    const std::size_t before = unsaved_.size();
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        if (it->second.flush <= flushes) it = unsaved_.erase(it);
        else ++it;
    }
    if (unsaved_.size() != before) writeJournal();
}

// The journal is one JSON array of [kind, key, value] entries, kind "i"
// for an integer and "s" for text; "" (no journal) when nothing is unsaved.
void WebStore::writeJournal() const {
    std::string text;
    if (!unsaved_.empty()) {
        JsonWriter w;
        w.beginArray(JsonWriter::Layout::Tight);
        for (const auto& [key, u] : unsaved_) {
            w.beginArray(JsonWriter::Layout::Tight).value(u.isInt ? "i" : "s").value(key);
            if (u.isInt) w.value(u.number);
            else w.value(u.text);
            w.endArray();
        }
        w.endArray();
        text = w.str();
    }
    EM_ASM({
        if (Module.tarnwellJournal) Module.tarnwellJournal(UTF8ToString($0));
    }, text.c_str());
}

// What the last run wrote and did not see written back. The page's storage
// is outside input: an entry that is not as writeJournal makes it is left
// out, the rest still taken.
void WebStore::takeJournal() {
    const std::string text = pageText("tarnwellReadJournal");
    if (text.empty()) return;
    const std::optional<JsonDocument> doc = JsonDocument::parse(text);
    if (!doc) return;
    const JsonNode entries = doc->root();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const JsonNode e = entries[i];
        const std::optional<std::string> kind = e[0].text(), key = e[1].text(), value = e[2].text();
        if (e.size() != 3 || !kind || !key || !value || key->empty()) continue;
        if (*kind == "i") {
            if (const std::optional<int32_t> n = parseInt32(*value)) setInt(*key, *n);
        } else if (*kind == "s") {
            setString(*key, *value);
        }
    }
    if (written_) flush();
}
std::string WebLevelFiles::save(const std::string& stem, const std::string& text) {
    const std::string name = stem + ".json";
    EM_ASM(
        {
            var url = URL.createObjectURL(new Blob([UTF8ToString($1)], {type : "application/json"}));
            var a = document.createElement("a");
            a.href = url;
            a.download = UTF8ToString($0);
            document.body.appendChild(a);
            a.click();
            a.remove();
            setTimeout(function() { URL.revokeObjectURL(url); }, 30000);
        },
        name.c_str(), text.c_str());
    return "Downloaded " + name;
}

std::optional<HandedFile> WebLevelFiles::pick() {
    // The picker opens from the frame after the tap, still within the
    // tap's user activation. A file too big is refused unread.
    EM_ASM(
        {
            var cap = $0;
            var input = document.createElement("input");
            input.type = "file";
            input.accept = ".json,application/json";
            input.style.display = "none";
            input.onchange = function() {
                var file = input.files && input.files[0];
                input.remove();
                if (!file) return;
                var hand = function(text, error) {
                    Module.ccall("tarnwell_file_handed", null, [ "string", "string", "string" ],
                                 [ file.name, text, error ]);
                };
                if (file.size > cap) {
                    hand("", "is larger than " + cap + " bytes");
                    return;
                }
                var reader = new FileReader();
                reader.onload = function() { hand(String(reader.result), ""); };
                reader.onerror = function() { hand("", "cannot be read"); };
                reader.readAsText(file);
            };
            document.body.appendChild(input);
            input.click();
        },
        static_cast<double>(kHandedFileCap));
    return std::nullopt;
}

WebShare::WebShare(std::unique_ptr<SdlShare> capturer, Log& log) : capturer_(std::move(capturer)), log_(log) {}

WebShare::~WebShare() = default;

void WebShare::capture(const std::string& path, Written written) { capturer_->capture(path, std::move(written)); }

void WebShare::send(const ShareRequest& request) {
    if (request.path.empty()) {
        // Words only: the share sheet where there is one, the clipboard
        // elsewhere (a promise: its outcome is only logged).
        const int sheet = EM_ASM_INT(
            {
                var subject = UTF8ToString($0);
                var text = UTF8ToString($1);
                if (navigator.share) {
                    navigator.share({title : subject, text : text}).catch(function(e) { console.log("share: " + e); });
                    return 1;
                }
                if (navigator.clipboard && navigator.clipboard.writeText) {
                    navigator.clipboard.writeText(text).catch(function(e) { console.log("share: " + e); });
                    return 2;
                }
                return 0;
            },
            request.subject.c_str(), request.text.c_str());
        log_.line(sheet == 1 ? "share: text handed to the share sheet"
                             : sheet == 2 ? "share: text copied to the clipboard" : "share: no way to share text");
        if (onNotice && sheet != 1) onNotice(sheet == 2 ? "Copied to the clipboard" : "This browser cannot share text");
        return;
    }
    // The share sheet takes files only in some browsers (phones mostly);
    // elsewhere the picture is saved as a download and the text (with the
    // level's link) goes to the clipboard.
    int how = EM_ASM_INT(
        {
            var path = UTF8ToString($0);
            var mime = UTF8ToString($1);
            var subject = UTF8ToString($2);
            var text = UTF8ToString($3);
            var bytes;
            try {
                bytes = FS.readFile(path);
            } catch (e) {
                return 0;
            }
            var name = path.substring(path.lastIndexOf("/") + 1);
            var file = null;
            try {
                file = new File([bytes], name, {type : mime});
            } catch (e) {
            }
            if (file && navigator.share && navigator.canShare && navigator.canShare({files : [file]})) {
                navigator.share({files : [file], title : subject, text : text}).catch(function(e) {
                    console.log("share: " + e);
                });
                return 1;
            }
            var url = URL.createObjectURL(new Blob([bytes], {type : mime}));
            var a = document.createElement("a");
            a.href = url;
            a.download = name;
            document.body.appendChild(a);
            a.click();
            a.remove();
            setTimeout(function() { URL.revokeObjectURL(url); }, 30000);
            if (navigator.clipboard && navigator.clipboard.writeText)
                navigator.clipboard.writeText(text).catch(function(e) { console.log("share: " + e); });
            return 2;
        },
        request.path.c_str(), request.mimeType.c_str(), request.subject.c_str(), request.text.c_str());
    const std::string name = request.path.substr(request.path.find_last_of('/') + 1);
    if (how == 1) {
        log_.line("share: handed " + request.path + " to the browser's share sheet");
    } else if (how == 2) {
        log_.line("share: downloading " + request.path);
        if (onNotice) onNotice("Picture downloaded\n" + name);
    } else {
        log_.line("share: cannot read " + request.path);
        if (onNotice) onNotice("The picture could not be shared");
    }
}

namespace {

constexpr double kMaxFrameSeconds = 0.1;

struct BrowserLoop {
    SdlFrontend* frontend = nullptr;
    App* app = nullptr;
    std::function<void()> afterFrame;
    double lastMs = 0;
    bool drawn = false;
};

// The page's safe-area insets (the notch, the gesture bar) in canvas
// pixels, read from the page's probe element (see shell.html).
Insets pageInsets() {
    static float edges[4];
    // (No commas outside brackets: the macro would split there.)
    EM_ASM(
        {
            var probe = document.getElementById("safe");
            var canvas = Module.canvas;
            var k = canvas && canvas.clientWidth ? canvas.width / canvas.clientWidth : 1;
            var style = probe ? getComputedStyle(probe) : null;
            var at = $0 >> 2;
            HEAPF32[at] = style ? (parseFloat(style.paddingTop) || 0) * k : 0;
            HEAPF32[at + 1] = style ? (parseFloat(style.paddingRight) || 0) * k : 0;
            HEAPF32[at + 2] = style ? (parseFloat(style.paddingBottom) || 0) * k : 0;
            HEAPF32[at + 3] = style ? (parseFloat(style.paddingLeft) || 0) * k : 0;
        },
        edges);
    return Insets{edges[0], edges[1], edges[2], edges[3]};
}

void browserFrame(void* arg) {
    auto& loop = *static_cast<BrowserLoop*>(arg);
    loop.frontend->drawer().setSafeInsets(pageInsets());
    const double now = emscripten_get_now();
    // A tab in the background gets no frames; coming back must not
    // fast-forward the timers.
    const float dt = static_cast<float>(std::clamp((now - loop.lastMs) / 1000.0, 0.0, kMaxFrameSeconds));
    loop.lastMs = now;
    // A page is never closed from inside, so a quit event means nothing.
    loop.frontend->step(*loop.app, dt);
    if (loop.afterFrame) loop.afterFrame();
    if (!loop.drawn && loop.frontend->framesDrawn() > 0) {
        loop.drawn = true;
        // The page measures the start by it, and waits for it with what can
        // wait (the offline copy).
        EM_ASM({
            Module.tarnwellFirstFrame = performance.now();
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
    }
}

}  // namespace

void runInBrowser(SdlFrontend& frontend, App& app, std::function<void()> afterFrame) {
    static BrowserLoop loop;
    loop.frontend = &frontend;
    loop.app = &app;
    loop.afterFrame = std::move(afterFrame);
    loop.lastMs = emscripten_get_now();
    emscripten_set_main_loop_arg(browserFrame, &loop, 0, 0);
}

}  // namespace tw

extern "C" {

/// The page has written the data directory back to IndexedDB, with every
/// store flush up to `flushes`.
EMSCRIPTEN_KEEPALIVE void tarnwell_data_kept(unsigned flushes) {
    if (tw::WebStore* store = tw::WebStore::open()) store->kept(flushes);
}

}  // extern "C"
