#include <iostream>
#include <string>
#include <vector>

#include "cli/ConsoleRunner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return dtg::runConsole(args, argc > 0 ? argv[0] : "", std::cout, std::cerr);
}
