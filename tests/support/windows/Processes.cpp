#include "Processes.h"

#include <windows.h>

#include "shell/Settings.h"
#include "shell/UniqueFile.h"
#include "shell/windows/Win32.h"

namespace dtg::test {

struct StartedProgram::Process {
    UniqueFile handle;
};

StartedProgram::StartedProgram(const std::filesystem::path& program,
                               const std::string& firstArgument)
    : process(std::make_unique<Process>()) {
    std::wstring commandLine = L"\"" + win32::wideFromUtf8(firstArgument) + L"\" 60";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION information{};
    // The process is listed from the moment CreateProcessW returns.
    if (::CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                         DETACHED_PROCESS, nullptr, nullptr, &startup, &information) != 0) {
        UniqueFile thread(information.hThread);
        process->handle = UniqueFile(information.hProcess);
    }
}

StartedProgram::~StartedProgram() {
    stop();
}

bool StartedProgram::started() const {
    return process->handle.valid();
}

void StartedProgram::stop() {
    if (process->handle.valid()) {
        ::TerminateProcess(process->handle.get(), 1);
        ::WaitForSingleObject(process->handle.get(), INFINITE);
        process->handle.close();
    }
}

std::filesystem::path copyOfWaitingProgram(const std::filesystem::path& file) {
    const std::string self = runningProgramPath();
    const std::filesystem::path folder =
        std::filesystem::path(std::u8string(self.begin(), self.end())).parent_path();
    std::filesystem::copy_file(folder / "dtg-test-sleeper.exe", file);
    return file;
}

}  // namespace dtg::test
