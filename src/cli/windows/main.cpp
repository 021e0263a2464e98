#include <iostream>
#include <string>
#include <vector>

#include "cli/ConsoleRunner.h"
#include "cli/windows/ConsoleStreams.h"
#include "model/Text.h"

// The arguments as the system holds them, in UTF-16: any path reaches the program whole.
int wmain(int argc, wchar_t** argv) {
    const dtg::ConsoleStreams streams;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view argument = argv[i];
        args.push_back(dtg::toUtf8(std::u16string(argument.begin(), argument.end())));
    }
    const std::wstring_view program = argc > 0 ? argv[0] : L"";
    return dtg::runConsole(args, dtg::toUtf8(std::u16string(program.begin(), program.end())),
                           std::cout, std::cerr);
}
