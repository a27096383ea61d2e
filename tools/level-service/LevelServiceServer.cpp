#include "LevelServiceServer.h"

#include <httplib.h>

#include "platform/JsonWriter.h"

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

namespace tw {

namespace {

constexpr int kLevelsPerSection = 30;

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

std::string levelListAnswer(int section, const LevelVersions& versions, const std::string& base) {
    const std::string s = std::to_string(section);
    JsonWriter out;
    out.beginObject(JsonWriter::Layout::Tight).key("server_level").beginArray(JsonWriter::Layout::Tight);
    const int last = versions.empty() ? 0 : versions.rbegin()->first;
    for (int n = 1; n <= last; ++n) {
        auto it = versions.find(n);
        const std::string version = it != versions.end() ? it->second : "1";
        const std::string link = base + "/levels/" + s + "/lv" + s + "_" + std::to_string(n) + ".txt";
        out.beginObject(JsonWriter::Layout::Tight).member("version", version);
        // The writer leaves slashes as they are; "\/" is the same slash
        // to any JSON reader, so it is added to the quoted link afterwards.
        out.key("link").raw(escapeSlashes(jsonQuote(link)));
        out.member("level", n).endObject();
    }
    out.endArray().endObject();
    return out.str();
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
        const std::string manifest = dir + "/" + section + "/versions.txt";
        LevelVersions versions;
        if (auto text = readWhole(manifest)) {
            std::string why;
            auto parsed = parseVersions(*text, &why);
            if (!parsed) {
                // The game takes an error status as "nothing new", so a typo
                // in the manifest never reaches a player.
                say(manifest + ": " + why);
                res.status = 500;
                res.set_content(manifest + ": " + why + "\n", "text/plain");
                return;
            }
            versions = std::move(*parsed);
        }
        const int s = section[0] - '0';
        for (const auto& [n, version] : versions) {
            const std::string file = dir + "/" + section + "/lv" + section + "_" + std::to_string(n) + ".txt";
            if (version != "1" && !readWhole(file)) say("warning: " + file + " is announced but missing");
        }
        std::string host = req.get_header_value("Host");
        if (!isPlainHost(host)) host = address_ + ":" + std::to_string(port_);
        res.set_content(levelListAnswer(s, versions, "http://" + host), "application/json");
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
