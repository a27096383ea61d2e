// The level update check under arbitrary answers. The input is the list
// answer, then the download bodies, split by NUL bytes: the n-th body
// answers the link "http://f/n". Every level starts with a file and a
// recorded version of its own; afterwards each level either still has both
// or has a usable document with the version on offer, no other key than
// those replaced levels' versions was written, no other file is left in the
// data folder, and the catalogue loads what is there.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/SoilTemplates.h"
#include "data/Constant.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "data/SectionState.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Scheduler.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "updates/LevelUpdate.h"

namespace {

namespace fs = std::filesystem;

// Answers finish at once; a body over the request's cap fails as the real
// client fails it.
class ScriptedRequest final : public tw::BasicHttpRequest {
public:
    ScriptedRequest(const std::string* body, std::size_t cap) {
        if (!body) {
            fail("no such link");
        } else if (body->size() > cap) {
            fail("too large");
        } else {
            status_ = 200;
            body_ = *body;
            succeed();
        }
    }
};

class ScriptedHttp final : public tw::Http {
public:
    std::map<std::string, std::string> answers;
    std::shared_ptr<tw::HttpRequest> get(const std::string& url, const tw::HttpLimits& limits) override {
        auto it = answers.find(url);
        return std::make_shared<ScriptedRequest>(it == answers.end() ? nullptr : &it->second, limits.maxBodyBytes);
    }
    void poll() override {}
};

// The memory store, noting every key written to it.
class RecordingStore final : public tw::Store {
public:
    std::set<std::string> written;
    int getInt(const std::string& key, int fallback) override { return inner_.getInt(key, fallback); }
    void setInt(const std::string& key, int value) override {
        written.insert(key);
        inner_.setInt(key, value);
    }
    std::string getString(const std::string& key, const std::string& fallback) override {
        return inner_.getString(key, fallback);
    }
    void setString(const std::string& key, const std::string& value) override {
        written.insert(key);
        inner_.setString(key, value);
    }
    bool flush() override { return inner_.flush(); }

private:
    tw::MemoryStore inner_;
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string& dataDir() {
    static const std::string dir = [] {
        std::string pattern = (fs::temp_directory_path() / "tarnwell-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) __builtin_trap();
        return pattern;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t nul = input.find('\0', start);
        parts.push_back(input.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos) break;
        start = nul + 1;
    }

    const std::string& dir = dataDir();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path(), ec);
    constexpr int kSection = 1;
    RecordingStore store;
    tw::DiskFiles files(dir, dir);
    for (int p = 0; p < tw::kLevelsPerSection; ++p) {
        std::ofstream(dir + "/lv1_" + std::to_string(p + 1) + ".txt") << "original";
        store.setString(tw::SavedKeys::versionKey(kSection, p), "original");
    }
    store.written.clear();
    // A download that was cut short earlier.
    std::ofstream(dir + "/.lv1_3.txt.tmp-AbC123") << "half";

    ScriptedHttp http;
    http.answers[tw::LevelService::checkUrl("http://f/", kSection)] = parts[0];
    for (std::size_t n = 1; n < parts.size(); ++n) http.answers["http://f/" + std::to_string(n - 1)] = parts[n];
    tw::MemoryLog log;
    tw::Routines routines;
    std::vector<tw::ServerLevel> needUpdateLevel;
    tw::SectionState::checkLevelOnlineTime = 0;
    tw::LevelUpdateContext context{kSection, store, files, http, log, "http://f/", tw::UpdateScreen::LevelSelect,
                                   needUpdateLevel, routines};
    if (!tw::startLevelUpdateCheck(context)) __builtin_trap();
    for (int frame = 0; frame < 4 && routines.count() > 0; ++frame) routines.stepAll();
    if (routines.count() != 0 || tw::SectionState::checkLevelOnlineTime != 1) __builtin_trap();

    const int templates = static_cast<int>(tw::soilTemplates().size());
    std::size_t names = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++names;
    }
    if (names != tw::kLevelsPerSection) __builtin_trap();  // only the 30 level files, nothing left over
    for (int p = 0; p < tw::kLevelsPerSection; ++p) {
        const std::string name = tw::downloadedLevelName(1, p + 1);
        const std::string bytes = readAll(dir + "/" + name);
        const std::string version = store.getString(tw::SavedKeys::versionKey(kSection, p), "1");
        const bool untouched = bytes == "original" && version == "original";
        std::string why;
        const bool replaced = bytes != "original" && version != "original" &&
                              tw::parseLevel(bytes, name, templates, &why).has_value();
        if (!untouched && !replaced) __builtin_trap();
        if (replaced) store.written.erase(tw::SavedKeys::versionKey(kSection, p));
    }
    if (!store.written.empty()) __builtin_trap();  // a key of a level left alone, or of none
    tw::MapHandler(templates).load(kSection, files, log);
    return 0;
}
