#include "LevelServiceServer.h"

#include <httplib.h>

#include "platform/JsonWriter.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "platform/Digest.h"
#include "platform/Http.h"

namespace tw {

namespace {


std::optional<std::string> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A version is any text the game compares as it is; quotes, backslashes and
// control characters would be changed on the way (the game strips quotes),
// so they are refused here rather than announced wrongly.
bool isPlainVersion(const std::string& v) {
    if (v.empty()) return false;
    for (unsigned char c : v)
        if (c < 0x21 || c == '"' || c == '\\' || c == 0x7f) return false;
    return true;
}

// The JSON way of writing a link with every slash escaped, as the game's
// service has always sent it.
std::string escapeSlashes(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

// The Host header, when it looks like a host and an optional port and
// nothing else; links are built from it so that a phone on the same network
// gets links it can reach.
bool isPlainHost(const std::string& host) {
    static const std::regex pattern(R"(^([A-Za-z0-9.\-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?$)");
    return !host.empty() && host.size() < 256 && std::regex_match(host, pattern);
}

}  // namespace

std::optional<LevelVersions> parseVersions(const std::string& text, std::string* error) {
    LevelVersions versions;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string levelText, version, extra;
        if (!(fields >> levelText)) continue;  // blank or comment
        auto bad = [&](const std::string& why) {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        };
        if (!(fields >> version)) return bad("a level number needs a version after it");
        if (fields >> extra) return bad("more than a level number and a version");
        static const std::regex number(R"(^[1-9][0-9]?$)");
        if (!std::regex_match(levelText, number) || std::stoi(levelText) > kLevelsPerSection)
            return bad("\"" + levelText + "\" is not a level number from 1 to 30");
        if (!isPlainVersion(version)) return bad("a version may not hold quotes, backslashes or control characters");
        int level = std::stoi(levelText);
        if (versions.count(level)) return bad("level " + levelText + " is named twice");
        versions[level] = version;
    }
    return versions;
}

std::string levelListAnswer(const std::vector<ListedLevel>& levels) {
    JsonWriter out;
    out.beginObject(JsonWriter::Layout::Tight).key("server_level").beginArray(JsonWriter::Layout::Tight);
    for (const ListedLevel& l : levels) {
        out.beginObject(JsonWriter::Layout::Tight).member("version", l.version);
        // The writer leaves slashes as they are; "\/" is the same slash
        // to any JSON reader, so it is added to the quoted link afterwards.
        out.key("link").raw(escapeSlashes(jsonQuote(l.link)));
        out.member("level", l.level);
        if (!l.sha256.empty()) out.member("sha256", l.sha256);
        out.endObject();
    }
    out.endArray().endObject();
    return out.str();
}

std::string levelListAnswer(int section, const LevelVersions& versions, const std::string& base) {
    const std::string s = std::to_string(section);
    std::vector<ListedLevel> levels;
    const int last = versions.empty() ? 0 : versions.rbegin()->first;
    for (int n = 1; n <= last; ++n) {
        auto it = versions.find(n);
        levels.push_back({n, it != versions.end() ? it->second : "1", base + "/levels/" + s + "/" + downloadedLevelName(section, n), {}});
    }
    return levelListAnswer(levels);
}

std::optional<std::vector<ListedLevel>> listSection(const std::string& dir, int section, const LinkOf& linkOf,
                                                    std::string* error, std::vector<std::string>* missing) {
    const std::string folder = dir + "/" + std::to_string(section);
    const std::string manifest = folder + "/versions.txt";
    LevelVersions versions;
    if (auto text = readWhole(manifest)) {
        std::string why;
        auto parsed = parseVersions(*text, &why);
        if (!parsed) {
            if (error) *error = manifest + ": " + why;
            return std::nullopt;
        }
        versions = std::move(*parsed);
    }
    std::vector<ListedLevel> levels;
    const int last = versions.empty() ? 0 : versions.rbegin()->first;
    for (int n = 1; n <= last; ++n) {
        auto it = versions.find(n);
        ListedLevel l{n, it != versions.end() ? it->second : "1", {}, {}};
        l.link = linkOf(n, l.version);
        const std::string file = folder + "/" + downloadedLevelName(section, n);
        if (auto body = readWhole(file)) l.sha256 = sha256Hex(*body);
        else if (it != versions.end() && it->second != "1" && missing) missing->push_back(file);
        levels.push_back(std::move(l));
    }
    return levels;
}

namespace {

// A version becomes part of a file name and an address, so only letters,
// digits and . _ - are taken, and never a leading dot.
bool versionNamesAFile(const std::string& version) {
    static const std::regex pattern(R"(^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$)");
    return std::regex_match(version, pattern);
}

std::string exportedBodyPath(int section, int level, const std::string& version) {
    const std::string s = std::to_string(section);
    return "levels/" + s + "/lv" + s + "_" + std::to_string(level) + ".v" + version + ".txt";
}

}  // namespace

bool exportSite(const std::string& dir, const std::string& out, const std::string& base, std::string* error,
                const std::function<void(const std::string&)>& log) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!isHttpUrl(base)) return fail("--base must be an http or https address: " + base);
    const std::string root = base.back() == '/' ? base : base + "/";

    // Everything is read and checked before anything is written, so a bad
    // level leaves the published site as it was.
    struct Body {
        std::string path;
        std::string bytes;
    };
    std::vector<Body> bodies;
    std::vector<Body> lists;
    const int templateCount = static_cast<int>(soilTemplates().size());
    for (int s = 1; s <= kSectionCount; ++s) {
        std::string why;
        std::vector<std::string> missing;
        auto levels = listSection(
            dir, s, [&](int n, const std::string& v) { return root + exportedBodyPath(s, n, v); }, &why, &missing);
        if (!levels) return fail(why);
        if (!missing.empty()) return fail(missing.front() + ": announced in versions.txt but missing");
        for (const ListedLevel& l : *levels) {
            if (l.sha256.empty()) continue;  // an unnamed level without a file: the game keeps its own
            if (!versionNamesAFile(l.version))
                return fail(dir + "/" + std::to_string(s) + "/versions.txt: version \"" + l.version + "\" of level " +
                            std::to_string(l.level) + " cannot name a file (use letters, digits, '.', '_' or '-')");
            const std::string name = downloadedLevelName(s, l.level);
            std::string bytes = *readWhole(dir + "/" + std::to_string(s) + "/" + name);
            if (!parseLevel(bytes, name, templateCount, &why)) return fail(dir + "/" + std::to_string(s) + "/" + why);
            bodies.push_back({exportedBodyPath(s, l.level, l.version), std::move(bytes)});
        }
        lists.push_back({"lists/" + std::to_string(s) + ".json", levelListAnswer(*levels)});
    }

    // Bodies first, lists last: a list never points at a body that is not
    // there yet. Each file is replaced whole, so a server copying or serving
    // the folder meanwhile never sees half a file; files get the usual
    // readable mode, as a web server must read them.
    for (const auto* group : {&bodies, &lists}) {
        for (const Body& b : *group) {
            const std::filesystem::path path = std::filesystem::path(out) / b.path;
            const std::filesystem::path temp = path.string() + ".tmp-export";
            std::error_code ec;
            std::filesystem::create_directories(path.parent_path(), ec);
            {
                std::ofstream file(temp, std::ios::binary | std::ios::trunc);
                file << b.bytes;
                file.close();
                if (!file) return fail(temp.string() + ": cannot be written");
            }
            std::filesystem::rename(temp, path, ec);
            if (ec) return fail(path.string() + ": " + ec.message());
            if (log) log("wrote " + b.path);
        }
    }
    return true;
}

struct LevelServiceServer::Impl {
    httplib::Server server;
};

LevelServiceServer::LevelServiceServer(std::string dir) : impl_(std::make_unique<Impl>()) {
    auto say = [this](const std::string& text) {
        if (log) log(text);
    };
    httplib::Server& server = impl_->server;
    // The game keeps its connections; a short keep-alive lets stop() return soon.
    server.set_keep_alive_timeout(1);
    // The web version asks from its own page's origin; the answers are
    // public, so any page may read them.
    server.set_default_headers({{"Access-Control-Allow-Origin", "*"}});

    server.Get("/kelpservices", [this, dir, say](const httplib::Request& req, httplib::Response& res) {
        const std::string section = req.get_param_value("section");
        if (req.get_param_value("method") != "getTarnwellMap" || section.size() != 1 || section[0] < '1' ||
            section[0] > '4') {
            res.status = 400;
            res.set_content("ask for method=getTarnwellMap&section=1..4\n", "text/plain");
            return;
        }
        const int s = section[0] - '0';
        std::string host = req.get_header_value("Host");
        if (!isPlainHost(host)) host = address_ + ":" + std::to_string(port_);
        const std::string base = "http://" + host + "/levels/" + section + "/";
        std::string why;
        std::vector<std::string> missing;
        auto levels = listSection(
            dir, s, [&](int n, const std::string&) { return base + downloadedLevelName(s, n); }, &why, &missing);
        if (!levels) {
            // The game takes an error status as "nothing new", so a typo
            // in the manifest never reaches a player.
            say(why);
            res.status = 500;
            res.set_content(why + "\n", "text/plain");
            return;
        }
        for (const std::string& file : missing) say("warning: " + file + " is announced but missing");
        res.set_content(levelListAnswer(*levels), "application/json");
    });

    // Only the fixed file names, so no request reaches outside DIR/S/.
    server.Get(R"(/levels/([1-4])/lv([1-4])_([1-9][0-9]?)\.txt)",
               [dir](const httplib::Request& req, httplib::Response& res) {
                   if (req.matches[1] != req.matches[2]) {
                       res.status = 404;
                       return;
                   }
                   const std::string s = req.matches[1];
                   const std::string n = req.matches[3];
                   auto bytes = readWhole(dir + "/" + s + "/lv" + s + "_" + n + ".txt");
                   if (!bytes) {
                       res.status = 404;
                       res.set_content("no such level\n", "text/plain");
                       return;
                   }
                   res.set_content(*bytes, "text/plain; charset=utf-8");
               });

    server.set_logger([say](const httplib::Request& req, const httplib::Response& res) {
        say(req.method + " " + req.target + " " + std::to_string(res.status));
    });
}

LevelServiceServer::~LevelServiceServer() { stop(); }

int LevelServiceServer::bind(const std::string& address, int port) {
    address_ = address;
    if (port == 0) port_ = impl_->server.bind_to_any_port(address);
    else port_ = impl_->server.bind_to_port(address, port) ? port : -1;
    return port_;
}

bool LevelServiceServer::run() { return impl_->server.listen_after_bind(); }

void LevelServiceServer::start() {
    thread_ = std::thread([this] { run(); });
    // stop() only reaches a server that is already listening.
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LevelServiceServer::stop() {
    impl_->server.stop();
    if (thread_.joinable()) thread_.join();
}

std::string LevelServiceServer::baseAddress() const {
    const bool v6 = address_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_) + "/";
}

}  // namespace tw
