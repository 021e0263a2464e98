// The window program's entry point: wide arguments in, the program's exit status out.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "win/Program.h"

namespace {
struct LocalFreer {
    void operator()(LPWSTR* memory) const { ::LocalFree(memory); }
};
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    int count = 0;
    const std::unique_ptr<LPWSTR[], LocalFreer> argv(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    for (int i = 1; argv && i < count; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return dtg::win::runWindowProgram(arguments, showCommand);
}
