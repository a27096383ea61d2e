// levelcheck: checks, simulates, solves and lints level files for level
// makers, on the game's own board and water code.

#include <iostream>
#include <string>
#include <vector>

#include "tools/levelcheck/Commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tw::levelcheck::runMain(args, std::cout, std::cerr);
}
