// level-service: serves a directory of levels to the game's update check,
// or writes it out as static files for any web server or CDN.
//
//   level-service --dir DIR [--port N] [--bind ADDR]
//   level-service export --dir DIR --out OUT --base URL
//
// Binds 127.0.0.1 by default; port 0 picks a free port. The address to give
// the game is printed on start.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "LevelServiceServer.h"
#include "platform/CommandLine.h"

namespace {

const char* kUsage =
    "Usage: level-service --dir DIR [--port N] [--bind ADDR]\n"
    "       level-service export --dir DIR --out OUT --base URL\n"
    "  --dir DIR      the levels to serve: DIR/S/versions.txt and DIR/S/lvS_N.txt\n"
    "  --port N       the port, 0 to 65535 (default 8080; 0 picks a free one)\n"
    "  --bind ADDR    the address to listen on (default 127.0.0.1)\n"
    "  export         write DIR as static files in OUT, its links under URL\n"
    "  -h, --help     show this text\n";

int fail(const std::string& why) {
    std::cerr << "level-service: " << why << "\n";
    return 2;
}

// Reads the words; false with `status` set when the program ends here.
bool read(tw::CommandLine& line, const std::vector<std::string>& words, int& status) {
    if (!line.parse(words, std::cerr)) {
        status = 2;
        return false;
    }
    if (line.helpAsked()) {
        std::cout << kUsage;
        status = 0;
        return false;
    }
    return true;
}

// export: the static site of DIR in OUT, its links under URL.
int exportCommand(const std::vector<std::string>& words) {
    std::string dir, out, base;
    tw::CommandLine args("level-service export");
    args.value("--dir", dir);
    args.value("--out", out);
    args.value("--base", base);
    int status = 0;
    if (!read(args, words, status)) return status;
    if (dir.empty() || out.empty() || base.empty()) return fail("export needs --dir, --out and --base");
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return fail("not a directory: " + dir);
    std::string why;
    if (!tw::exportSite(dir, out, base, &why, [](const std::string& line) { std::cout << line << "\n"; })) {
        std::cerr << "level-service export: " << why << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    if (!words.empty() && words[0] == "export") return exportCommand({words.begin() + 1, words.end()});
    std::string dir, portText;
    std::string bind = "127.0.0.1";
    tw::CommandLine args("level-service");
    args.value("--dir", dir);
    args.value("--bind", bind);
    args.value("--port", portText, "a number from 0 to 65535");
    int status = 0;
    if (!read(args, words, status)) return status;
    int port = 8080;
    if (args.given("--port")) {
        const auto p = tw::intIn(portText, 0, 65535);
        if (!p) return fail("--port needs a number from 0 to 65535");
        port = *p;
    }
    if (dir.empty()) return fail("--dir is required");
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return fail("not a directory: " + dir);

    tw::LevelServiceServer server(dir);
    server.log = [](const std::string& line) { std::cout << line << std::endl; };
    if (server.bind(bind, port) < 0) {
        std::cerr << "level-service: cannot listen on " << bind << ":" << port << "\n";
        return 1;
    }
    std::cout << "level-service: serving " << dir << " on " << server.baseAddress() << std::endl;
    std::cout << "port " << server.port() << std::endl;
    return server.run() ? 0 : 1;
}
