// The game in a web page: the desktop's front-end and services where the
// browser has the same, the browser's own where it differs (fetch, the
// IndexedDB-backed data directory, the share sheet). The page's script
// (pre.js) has already mounted and loaded the data directory when main runs.
// A puzzle's link is the page's address with #play=CODE: the game opens it
// as the desktop opens `tarnwell --play CODE`, at the start and whenever
// the address changes to another link while it runs.
//
// A few functions are exported for the page and its tests: they see the
// game as the player does, by node paths and screen positions.

#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Scenes.h"
#include "design/Daily.h"
#include "design/Generator.h"
#include "design/PlayRequest.h"
#include "data/Constant.h"
#include "data/LevelSet.h"
#include "data/MapHandler.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "platform/WebHttp.h"
#include "play/GameScript.h"
#include "play/MirrorFeed.h"
#include "platform/sdl/DrawMath.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlServices.h"
#include "platform/sdl/WebPlatform.h"
#include "updates/LevelUpdate.h"

namespace {

constexpr const char* kAssets = "/assets";

// Alive for the page's whole life: main returns into the browser's loop.
tw::SdlFrontend* gFrontend = nullptr;
tw::App* gApp = nullptr;
bool gSoundsIn = false;

// The level service the page names, "" for none (then none is asked). It is a
// setting of the build (scripts/build-web --service URL), written into the
// page; only a development build's page (--dev) takes it from its own
// address (?service=URL), since on a shipped page any link could otherwise
// swap in another server's levels for good.
std::string serviceFromPage() { return tw::pageText("tarnwellService"); }

// The code in an address's hash ("#play=CODE"); none for any other hash.
std::optional<std::string> playCodeIn(const std::string& hash) {
    static const std::string kPlay = tw::PuzzleLinks::kHashPrefix;
    if (hash.compare(0, kPlay.size(), kPlay) != 0) return std::nullopt;
    return hash.substr(kPlay.size());
}

// The link's code while the page's address holds one. The address keeps it
// while its puzzle is the one asked for, so a reload opens that puzzle
// again, as a reload shows what the page showed, and the address bar still
// names what can be shared. Once the player has gone on to another puzzle,
// or the link would not open, the address drops it (without a new history
// entry), and a reload starts the game as it would without the link.
std::optional<std::string> gAddressCode;

void followAddress() {
    if (!gAddressCode) return;
    const tw::PlayRequest& asked = tw::PlayRequest::current;
    if (asked.kind == tw::PuzzleKind::Link && asked.code == *gAddressCode) return;
    gAddressCode.reset();
    EM_ASM({ history.replaceState(history.state, "", location.pathname + location.search); });
}

}  // namespace

extern "C" {

/// Queues a tap on the node at `path` below the screen's root, as
/// App::tapPath does; 1 when the node exists.
EMSCRIPTEN_KEEPALIVE int tarnwell_tap_path(const char* path) { return gApp && gApp->tapPath(path) ? 1 : 0; }

/// The page's file picker hands in the file `name`: its text, or why it
/// could not be read.
EMSCRIPTEN_KEEPALIVE void tarnwell_file_handed(const char* name, const char* text, const char* error) {
    if (gApp) gApp->handFile(tw::HandedFile{name, text, error});
}

/// The page's address changed to `hash` while the game runs: a puzzle
/// link's hash opens its puzzle, as one does at the start; any other does
/// nothing.
EMSCRIPTEN_KEEPALIVE void tarnwell_address_changed(const char* hash) {
    const std::optional<std::string> code = playCodeIn(hash);
    if (!gApp || !code) return;
    gAddressCode = code;
    tw::openLink(*gApp, *code);
}

/// The link a share of the puzzle asked for gives, "" while that is a
/// section's level: what the browser test holds against the page's address.
EMSCRIPTEN_KEEPALIVE const char* tarnwell_puzzle_link() {
    static std::string answer;
    const tw::PlayRequest& asked = tw::PlayRequest::current;
    answer = asked.kind == tw::PuzzleKind::Section ? "" : tw::puzzleLink(asked.code);
    return answer.c_str();
}

/// The text of the label at `path` below the screen's root; "" when there
/// is no such node or it has no label.
EMSCRIPTEN_KEEPALIVE const char* tarnwell_text(const char* path) {
    static std::string answer;
    answer.clear();
    tw::Node* node = gApp && gApp->scene() ? gApp->scene()->root().findPath(path) : nullptr;
    if (node && node->label) answer = node->label->text;
    return answer.c_str();
}

/// The play screen's fewest answer from its level's start, the cells to tap
/// in order ("7,12,12"); "" off the play screen or while it is worked out.
/// The browser test wins a generated level with it.
EMSCRIPTEN_KEEPALIVE const char* tarnwell_fewest_taps() {
    static std::string answer;
    answer.clear();
    auto* game = gApp && gApp->scene() ? tw::findComponent<tw::GameScript>(gApp->scene()->root()) : nullptr;
    if (!game || !game->fewestTapsKnown()) return answer.c_str();
    for (int cell : game->fewestAnswer()) answer += (answer.empty() ? "" : ",") + std::to_string(cell);
    return answer.c_str();
}

/// The name of the screen shown, "" before the first one.
EMSCRIPTEN_KEEPALIVE const char* tarnwell_scene() {
    static std::string name;
    name = gApp && gApp->scene() ? gApp->scene()->name() : "";
    return name.c_str();
}

/// Where the node at `path` is drawn, as "x y drawn hit scale rotation": x
/// and y in canvas pixels (to the right and down from the canvas's top-left
/// corner), drawn 1 when it is shown, hit 1 when a tap there reaches this
/// node (no other button lies over it, its own hit box is on, and the
/// screen is not sliding in or away, when taps are dropped), scale its
/// world scale (still changing while it pops in), rotation the node's own
/// turn in degrees. "" when there is no such node.
EMSCRIPTEN_KEEPALIVE const char* tarnwell_locate(const char* path) {
    static std::string answer;
    answer.clear();
    if (!gApp || !gApp->scene()) return answer.c_str();
    tw::Node& root = gApp->scene()->root();
    tw::Node* node = root.findPath(path);
    if (!node) return answer.c_str();
    const tw::Affine2 world = tw::worldTransform(*node);
    const tw::Vec3 logical = world.apply(0, 0);
    tw::Vec3 pixel = gFrontend->drawer().letterbox().toPixel(logical.x, logical.y);
    const bool hit = !gApp->scene()->inTransition() && tw::findTapTarget(root, logical.x, logical.y) == node;
    answer = std::to_string(pixel.x) + " " + std::to_string(pixel.y) + " " + (node->isDrawn() ? "1" : "0") + " " +
             (hit ? "1" : "0") + " " + std::to_string(tw::decompose(world).scaleX) + " " +
             std::to_string(node->rotation);
    return answer.c_str();
}

/// Every button a tap can reach on the screen shown (drawn, its hit box
/// on), one a line as "path x y width height": its path below the screen's
/// root, its centre and its hit box's size, in canvas pixels.
EMSCRIPTEN_KEEPALIVE const char* tarnwell_buttons() {
    static std::string answer;
    answer.clear();
    if (!gApp || !gApp->scene()) return answer.c_str();
    tw::Node& root = gApp->scene()->root();
    const tw::Letterbox box = gFrontend->drawer().letterbox();
    tw::visitDrawn(root, [&](tw::Node& n, const tw::Affine2& world) {
        if (!n.button || !n.button->hitBox || &n == &root) return;
        const tw::Placement at = tw::decompose(world);
        const tw::Vec3 centre = box.toPixel(at.x, at.y);
        const std::string path = n.path().substr(root.path().size() + 1);
        answer += path + " " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " " +
                  std::to_string(n.button->width * std::fabs(at.scaleX) * box.scale) + " " +
                  std::to_string(n.button->height * std::fabs(at.scaleY) * box.scale) + "\n";
    });
    return answer.c_str();
}

/// The hash of the level the generator makes of `kind` in `section` from
/// `seed` (16 hex digits; empty when it makes none), for the browser test to
/// hold against the desktop's golden list. The catalogue the game plays from
/// is put back afterwards.
EMSCRIPTEN_KEEPALIVE const char* tarnwell_generated_hash(const char* kind, int section, int seed) {
    static std::string answer;
    answer.clear();
    const auto spec = tw::design::kindSpec(kind, section);
    if (!spec || seed < 0) return answer.c_str();
    const auto catalogue = tw::MapHandler::jsonMapList;
    const auto made = tw::design::generate(*spec, static_cast<std::uint64_t>(seed));
    tw::MapHandler::jsonMapList = catalogue;
    if (made) answer = tw::design::hashText(tw::design::levelHash(made->level));
    return answer.c_str();
}

/// The hash of the daily level of year-month-day (16 hex digits; empty for
/// a date that does not exist), for the browser test to hold against the
/// desktop's golden list of dates. The catalogue is put back afterwards.
EMSCRIPTEN_KEEPALIVE const char* tarnwell_daily_hash(int year, int month, int day) {
    static std::string answer;
    answer.clear();
    const auto catalogue = tw::MapHandler::jsonMapList;
    const auto made = tw::design::dailyLevel(tw::Date{year, month, day});
    tw::MapHandler::jsonMapList = catalogue;
    if (made) answer = tw::design::hashText(tw::design::levelHash(made->level));
    return answer.c_str();
}

/// The stored integer under `key`, or `fallback`: what a reload will read.
EMSCRIPTEN_KEEPALIVE int tarnwell_store_int(const char* key, int fallback) {
    return gApp ? gApp->store().getInt(key, fallback) : fallback;
}

/// The page has put the sound clips into the asset folder (they come after
/// the first frame): sound may open.
EMSCRIPTEN_KEEPALIVE void tarnwell_sounds_in() { gSoundsIn = true; }

/// The page is hidden or closing: every write so far is made durable.
EMSCRIPTEN_KEEPALIVE void tarnwell_background() {
    if (gApp) gApp->onBackground();
}

}  // extern "C"

int main() {
    const std::string assets = kAssets;
    tw::FrontendOptions fo;
    // The canvas's size comes from the page's style sheet; these only
    // matter until the first layout.
    fo.width = 450;
    fo.height = 800;
    fo.artDir = assets + "/art";
    fo.fontPath = tw::SdlRenderer::findFont(assets);
    gFrontend = new tw::SdlFrontend(fo);
    if (!gFrontend->ok()) return 1;

    const std::string service = serviceFromPage();
    if (!service.empty() && !tw::LevelService::setBaseAddress(service))
        gFrontend->log().line("ignoring the level service address " + service);
    // Shares link back to this page, wherever it is served from.
    tw::PuzzleLinks::pageAddress = tw::pageText("tarnwellPageAddress");
    gAddressCode = playCodeIn(tw::pageText("tarnwellHash"));

    tw::ServiceOptions so;
    so.assets = assets;
    so.dataDir = tw::kWebDataDir;
    so.savedStore = true;
    so.sound = true;
    so.online = true;
    so.random = true;
    // SDL opens addresses with window.open(url, "_blank"): a new tab.
    so.browser = true;
    tw::AssembledServices assembled = tw::assembleServices(*gFrontend, so);
    auto* shareNotice = assembled.shareNotice;
    // Sound opens once the page has fetched the clips, after the first
    // frame: they and the start of the browser's audio (a tenth of a
    // second) would only delay the first picture, and the browser lets
    // sound play only after the player's first touch anyway.
    auto* audio = assembled.audio;

    // A saved store in the browser is always the page's WebStore; the loop
    // makes its writes durable after every frame.
    auto* webStore = static_cast<tw::WebStore*>(assembled.services.store.get());

    // The page's prefers-reduced-motion is the game's less motion until the
    // player chooses in the settings.
    const bool lessMotion = EM_ASM_INT({
        return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
    }) != 0;
    assembled.services.screen = std::make_unique<tw::FixedScreen>(720, 1280, lessMotion);
    gApp = new tw::App(std::move(assembled.services));
    // As on the desktop. The store has taken in the journal the last run
    // left, so the stars in it are judged too, and the one flush goes into
    // the page's file and a fresh journal together.
    tw::LevelSet::migrate(gApp->store());
    tw::registerGameScenes(*gApp);
    std::string scene = tw::startScene(*gApp, gAddressCode);
    tw::SectionState::currentSection(gApp->store());
    gApp->openScene(scene);
    // Escape means what it means on the desktop; the browser's own back
    // button leaves the page.
    gFrontend->onBack = [] { tw::goBack(*gApp); };
    // The player hears where a shared picture went on the screen they are on.
    *shareNotice = [](const std::string& message) { tw::showToast(*gApp, message); };

    // The page's mirror of the screen for screen readers, kept in step
    // after every frame; the page is touched only when the words change.
    static tw::MirrorFeed mirror;
    tw::runInBrowser(*gFrontend, *gApp, [webStore, audio] {
        webStore->flushWritten();
        const tw::MirrorFeed::Update seen = mirror.look(*gApp);
        if (seen.view) tw::showPageMirror(*seen.view, seen.newScreen);
        for (const std::string& line : seen.news.polite) tw::sayOnPage(line, false);
        if (!seen.news.urgent.empty()) tw::sayOnPage(seen.news.urgent, true);
        if (audio && gSoundsIn) audio->open();
        followAddress();
    });
    return 0;
}
