#pragma once
// What the browser does differently from the desktop: the page's script
// hands the game its settings and address, the private data directory
// lives in IndexedDB and must be written back after each flush, and sharing
// goes to the browser's share sheet or a download. Only built for the web.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Services.h"
#include "platform/Share.h"
#include "platform/Store.h"

namespace tw {

class App;
class Log;
class SdlFrontend;
class SdlShare;

/// Where the page mounts its IndexedDB-backed directory (see pre.js).
inline constexpr const char* kWebDataDir = "/data";

/// What the page's script holds under Module[name]: the text it returns
/// when it is a function, else the text itself; "" when it has none.
std::string pageText(const char* name);

/// Writes the data directory back to IndexedDB in the background. Calls
/// while a write is under way are folded into one more write after it.
/// `flushes` names the store's flushes it holds: once it is in, the page
/// tells the store so (tarnwell_data_kept).
void syncWebDataDir(unsigned flushes);

/// Lays the page's mirror of the screen out from `viewJson` (what
/// MirrorView::json writes), for screen readers; on a `newScreen` the
/// mirror takes the focus, unless the player has put it elsewhere on the page.
void showPageMirror(const std::string& viewJson, bool newScreen);

/// Speaks `text` through the page's live regions: the polite one waits for
/// the screen reader to finish what it says, the `urgent` one does not.
void sayOnPage(const std::string& text, bool urgent);

/// Hands the frames to the browser: each animation frame runs one step of
/// the front-end, then `afterFrame`. Returns at once; the page goes on
/// after main has ended, so the front-end and the app must outlive it.
void runInBrowser(SdlFrontend& frontend, App& app, std::function<void()> afterFrame);

/// The desktop store on the page's data directory: every flush is followed
/// by a write-back, so progress survives a reload and a closed tab.
///
/// A tab can be closed or reloaded at any moment without a word, so on the
/// page even the writes the game leaves unflushed (the sound switch, the
/// accepted terms) are made durable by the end of their frame: the store is
/// a few dozen keys, and writes come from taps, not from every frame.
///
/// The write-back to IndexedDB takes a while, and a tab closed or killed in
/// it loses what it carried (a win, a moment before its dialog). So each
/// flush also writes the keys not yet written back to a small journal in
/// the page's localStorage, at once and in full; the write-back that holds
/// them takes them out of it, and a store opened with a journal left over
/// (the last run ended first) takes its keys in.
class WebStore final : public Store {
public:
    explicit WebStore(std::unique_ptr<Store> inner);
    ~WebStore() override;
    int getInt(const std::string& key, int fallback) override { return inner_->getInt(key, fallback); }
    void setInt(const std::string& key, int value) override;
    std::string getString(const std::string& key, const std::string& fallback) override {
        return inner_->getString(key, fallback);
    }
    void setString(const std::string& key, const std::string& value) override;
    /// Makes the writes durable in the page's file system and the journal,
    /// then starts the write-back to IndexedDB.
    bool flush() override;
    /// Flushes when anything was written since the last flush; the browser
    /// loop calls it after every frame.
    void flushWritten() {
        if (written_) flush();
    }
    bool waiting() const override { return inner_->waiting(); }
    void poll() override { inner_->poll(); }
    bool savesProgress() const override { return inner_->savesProgress(); }
    bool startedAfresh() const override { return inner_->startedAfresh(); }

    /// The write-back that holds flushes up to `flushes` is in IndexedDB:
    /// their keys leave the journal.
    void kept(unsigned flushes);
    /// The store the page's write-backs report to, if one is open.
    static WebStore* open() { return open_; }

private:
    struct Unsaved {
        bool isInt = true;
        int number = 0;
        std::string text;
        unsigned flush = 0;  // the flush that carries this write
    };
    void writeJournal() const;
    void takeJournal();

    std::unique_ptr<Store> inner_;
    std::map<std::string, Unsaved> unsaved_;  // written, not yet in IndexedDB
    unsigned flushes_ = 0;
    bool written_ = false;
    static WebStore* open_;
};

/// Sharing in the browser: captures are taken from the drawn frame as on
/// the desktop; sending hands the picture and text to the browser's share
/// sheet where it can take files, and otherwise downloads the picture.
class WebShare final : public Share {
public:
    WebShare(std::unique_ptr<SdlShare> capturer, Log& log);
    ~WebShare() override;
    void capture(const std::string& path, Written written) override;
    /// Shares or downloads; the picture must be complete, as the request says.
    void send(const ShareRequest& request) override;
    void frameDrawn() override {}

    /// Hears a sentence for the player when the picture went to a download
    /// or could not be read; the share sheet speaks for itself.
    std::function<void(const std::string& message)> onNotice;

private:
    std::unique_ptr<SdlShare> capturer_;
    Log& log_;
};

/// Level files in the browser: an export is a download; an import opens
/// the page's file picker, whose file reaches the game through
/// tarnwell_file_handed.
class WebLevelFiles final : public LevelFiles {
public:
    std::string save(const std::string& stem, const std::string& text) override;
    std::optional<HandedFile> pick() override;
};

}  // namespace tw
