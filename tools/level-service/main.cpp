// level-service: serves a directory of levels to the game's update check,
// or writes it out as static files for any web server or CDN.
//
//   level-service --dir DIR [--port N] [--bind ADDR]
//   level-service export --dir DIR --out OUT --base URL
//
// Binds 127.0.0.1 by default; port 0 picks a free port. The address to give
// the game is printed on start.

#include <iostream>
#include <string>
#include <vector>

#include "LevelServiceServer.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
    std::string dir, out, base;
    std::string bind = "127.0.0.1";
    int port = 8080;
    tw::CommandLine line("level-service", "Serves a directory of levels to the game's update check.");
    line.add_option("--dir", dir, "the levels to serve: DIR/S/versions.txt and DIR/S/lvS_N.txt")
        ->type_name("DIR")
        ->required()
        ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
    line.add_option("--port", port, "the port (default 8080; 0 picks a free one)")
        ->transform(tw::wholeNumber(0, 65535))
        ->type_name("N");
    line.add_option("--bind", bind, "the address to listen on (default 127.0.0.1)")->type_name("ADDR");
    CLI::App* exporting = line.add_subcommand("export", "write the levels of --dir DIR as static files in OUT, their links under URL");
    // `export --dir DIR`: the folder is the same option as when serving.
    exporting->fallthrough();
    exporting->add_option("--out", out, "the folder to write")->type_name("OUT")->required();
    exporting->add_option("--base", base, "the address the files will be served from")->type_name("URL")->required();
    if (const auto status = line.read(argc, argv, std::cout, std::cerr)) return *status;

    if (*exporting) {
        std::string why;
        if (!tw::exportSite(dir, out, base, &why, [](const std::string& text) { std::cout << text << "\n"; })) {
            std::cerr << "level-service export: " << why << "\n";
            return 1;
        }
        return 0;
    }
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
