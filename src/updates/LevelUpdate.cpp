#include "updates/LevelUpdate.h"

#include "board/SoilTemplates.h"
#include "data/Constant.h"
#include "data/LevelValidation.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Digest.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/SceneManager.h"
#include "platform/Services.h"
#include "platform/Store.h"

#include <algorithm>

namespace tw {

namespace {

// A screen starts a check only while at most this many have been answered.
constexpr int kMaxAnsweredBeforeStart = 5;

constexpr std::size_t kListCap = 4u << 20;

}  // namespace

std::string LevelService::baseAddress;

bool LevelService::setBaseAddress(std::string address) {
    if (!isHttpUrl(address)) return false;
    if (address.back() != '/') address += '/';
    baseAddress = std::move(address);
    return true;
}

std::string LevelService::checkUrl(const std::string& base, int section) {
    return base + "kelpservices?method=getTarnwellMap&section=" + std::to_string(section);
}

HttpLimits levelListLimits() {
    HttpLimits limits;
    limits.maxBodyBytes = kListCap;
    return limits;
}

HttpLimits levelFileLimits() {
    HttpLimits limits;
    limits.maxBodyBytes = kLevelDocumentCap;
    return limits;
}

LevelUpdateContext levelUpdateContext(Scene& scene, UpdateScreen screen, std::vector<ServerLevel>& needUpdateLevel) {
    App& app = scene.app();
    return LevelUpdateContext{SectionState::sectionID, app.store(), app.files(),     app.http(), app.log(),
                              LevelService::baseAddress, screen, needUpdateLevel, scene.routines()};
}

bool startLevelUpdateCheck(Scene& scene, UpdateScreen screen, std::vector<ServerLevel>& needUpdateLevel) {
    return startLevelUpdateCheck(levelUpdateContext(scene, screen, needUpdateLevel));
}

bool startLevelUpdateCheck(const LevelUpdateContext& context) {
    if (SectionState::checkLevelOnlineTime > kMaxAnsweredBeforeStart) return false;
    // A build or a run with no level service has no one to ask: a request
    // to a made-up host would only fail on every launch.
    if (context.baseAddress.empty()) return false;
    // Before a section is chosen there is nothing to ask for, and a section
    // outside 1..4 would only name keys and files no screen reads.
    if (context.section < 1 || context.section > kSectionCount) return false;
    context.routines.start(std::make_unique<CheckServerLevel>(context));
    return true;
}

CheckServerLevel::CheckServerLevel(LevelUpdateContext context) : ctx_(std::move(context)) {
    ctx_.needUpdateLevel.clear();
    // A download cut short (the game killed while writing) leaves its
    // temporary file; nothing else would ever remove it. Any section's: the
    // screenshot's are left alone.
    ctx_.files.removeTemporaries(ctx_.files.dataDir(), isDownloadedLevelName);
    const std::string url = LevelService::checkUrl(ctx_.baseAddress, ctx_.section);
    request_ = ctx_.http.get(url, ctx_.listLimits);
    if (ctx_.screen == UpdateScreen::LevelSelect) ctx_.log.debug("request url " + url);
}

bool CheckServerLevel::step() {
    if (!request_->finished()) return false;
    // A failed request has an empty body, which carries no list: it counts
    // as an answer without content.
    if (!request_->succeeded()) ctx_.log.line("level update check failed: " + request_->error());
    readAnswer(request_->text());
    request_.reset();

    ++SectionState::checkLevelOnlineTime;
    if (ctx_.screen == UpdateScreen::PlayScreen)
        ctx_.log.debug("checkLevelOnlineTime  " + std::to_string(SectionState::checkLevelOnlineTime));
    return true;
}

void CheckServerLevel::readAnswer(const std::string& body) {
    if (body.empty()) return;
    std::string why;
    JsonLimits limits;
    limits.maxBytes = ctx_.listLimits.maxBodyBytes;
    auto doc = JsonDocument::parse(body, &why, limits);
    if (!doc) {
        ctx_.log.line("level update answer is not JSON: " + why);
        return;
    }
    JsonNode list = doc->root()["server_level"];
    if (list.isAbsent()) return;
    if (!list.isArray()) {
        ctx_.log.line("level update answer: \"server_level\" is not an array");
        return;
    }

    const int s = ctx_.section;
    // Only the first 30 positions name levels the game plays: later ones
    // would each write a file that nothing reads, as many as the answer asks.
    const std::size_t count = std::min<std::size_t>(list.size(), kLevelsPerSection);
    if (list.size() > count)
        ctx_.log.line("level update answer lists " + std::to_string(list.size()) + " levels; only the first " +
                      std::to_string(count) + " are read");
    for (std::size_t p = 0; p < count; ++p) {
        JsonNode element = list[p];
        auto version = element["version"].text();
        auto link = element["link"].text();
        auto level = element["level"].text();
        const int position = static_cast<int>(p);
        if (!version || !link || !level) {
            ctx_.log.line("level update answer: element " + std::to_string(p) +
                          " lacks \"version\", \"link\" or \"level\"; skipped");
            continue;
        }
        // A hash is optional (older services send none), but one that is
        // there and cannot be a SHA-256 could never be checked: such a
        // level is left alone rather than fetched unchecked.
        std::string sha256;
        if (JsonNode hash = element["sha256"]; !hash.isAbsent()) {
            auto hashText = hash.text();
            if (!hashText || !isSha256Hex(*hashText)) {
                ctx_.log.line("level update answer: element " + std::to_string(p) +
                              " has a \"sha256\" that is not 64 hexadecimal digits; skipped");
                continue;
            }
            sha256 = lowerHex(*hashText);
        }
        const std::string key = SavedKeys::versionKey(s, position);
        const std::string announced = ServerLevel::without(*version, '"');
        if (announced == SavedKeys::levelVersion(ctx_.store, s, position)) continue;
        ctx_.needUpdateLevel.emplace_back(*link, *version, *level, downloadedLevelName(s, position + 1), key, std::move(sha256));
    }
    if (ctx_.screen == UpdateScreen::LevelSelect)
        ctx_.log.debug("needUpdateLevel  " + std::to_string(ctx_.needUpdateLevel.size()));
    // All in this step, in list order; each then runs at its own pace.
    for (const ServerLevel& item : ctx_.needUpdateLevel)
        ctx_.routines.start(std::make_unique<DownloadLevel>(ctx_, item));
}

DownloadLevel::DownloadLevel(const LevelUpdateContext& context, ServerLevel item)
    : store_(context.store), files_(context.files), log_(context.log), item_(std::move(item)) {
    HttpLimits limits = context.fileLimits;
    limits.sha256 = item_.sha256;
    request_ = context.http.get(item_.link, limits);
    // A link that is not http or https was never sent (it finishes at once).
    if (context.screen == UpdateScreen::PlayScreen && isHttpUrl(item_.link)) log_.debug("request url " + item_.link);
}

bool DownloadLevel::step() {
    if (!request_->finished()) return false;
    if (request_->succeeded()) keepBody(request_->body());
    else refuse(request_->error());
    request_.reset();
    return true;
}

void DownloadLevel::keepBody(const std::string& body) {
    std::string why;
    const int templateCount = static_cast<int>(soilTemplates().size());
    if (!parseLevel(body, item_.fileName, templateCount, &why)) {
        refuse(why);
        return;
    }
    if (!files_.writeAtomic(files_.dataDir() + "/" + item_.fileName, body, &why)) {
        refuse(why);
        return;
    }
    // Only now: a recorded version always has its file beside it.
    store_.setString(item_.versionkey, item_.version);
    if (!store_.flush()) log_.line(item_.fileName + ": version " + item_.version + " written but not yet flushed");
}

void DownloadLevel::refuse(const std::string& why) {
    log_.line(item_.fileName + " not updated from " + item_.link + ": " + why);
}

}  // namespace tw
