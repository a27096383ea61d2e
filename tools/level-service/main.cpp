// level-service: serves a directory of levels to the game's update check,
// or writes it out as static files for any web server or CDN.
//
//   level-service --dir DIR [--port N] [--bind ADDR]
//   level-service export --dir DIR --out OUT --base URL
//
// Binds 127.0.0.1 by default; port 0 picks a free port. The address to give
// the game is printed on start.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "LevelServiceServer.h"

namespace {

int usage(const char* why) {
    std::cerr << "level-service: " << why << "\n"
              << "usage: level-service --dir DIR [--port N] [--bind ADDR]\n"
              << "       level-service export --dir DIR --out OUT --base URL\n";
    return 2;
}

// export: the static site of DIR in OUT, its links under URL.
int exportCommand(int argc, char** argv) {
    std::string dir, out, base;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--dir") dir = value;
        else if (arg == "--out") out = value;
        else if (arg == "--base") base = value;
        else return usage(("unknown option " + arg).c_str());
    }
    if (dir.empty() || out.empty() || base.empty()) return usage("export needs --dir, --out and --base");
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return usage(("not a directory: " + dir).c_str());
    std::string why;
    if (!tw::exportSite(dir, out, base, &why, [](const std::string& line) { std::cout << line << "\n"; })) {
        std::cerr << "level-service export: " << why << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "export") return exportCommand(argc, argv);
    std::string dir;
    std::string bind = "127.0.0.1";
    int port = 8080;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage(("missing value after " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--dir") {
            dir = value;
        } else if (arg == "--bind") {
            bind = value;
        } else if (arg == "--port") {
            char* end = nullptr;
            long p = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || p < 0 || p > 65535) return usage("--port needs a number from 0 to 65535");
            port = static_cast<int>(p);
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    if (dir.empty()) return usage("--dir is required");
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return usage(("not a directory: " + dir).c_str());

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
