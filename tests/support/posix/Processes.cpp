#include "Processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

extern char** environ;

namespace dtg::test {

namespace {

std::string commandLineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

struct StartedProgram::Process {
    pid_t pid = -1;
};

StartedProgram::StartedProgram(const std::filesystem::path& program,
                               const std::string& firstArgument)
    : process(std::make_unique<Process>()) {
    std::string argument0 = firstArgument;
    std::string argument1 = "60";
    char* argv[] = {argument0.data(), argument1.data(), nullptr};
    if (::posix_spawn(&process->pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        process->pid = -1;
        return;
    }
    // posix_spawn returns while the new program is still being set up; its arguments are the
    // last thing the system fills in.
    const std::string expected = firstArgument + '\0' + argument1 + '\0';
    for (int i = 0; i < 10000 && commandLineOf(process->pid) != expected; ++i) {
        ::usleep(1000);
    }
}

StartedProgram::~StartedProgram() {
    stop();
}

bool StartedProgram::started() const {
    return process->pid > 0;
}

void StartedProgram::stop() {
    if (process->pid > 0) {
        ::kill(process->pid, SIGKILL);
        ::waitpid(process->pid, nullptr, 0);
        process->pid = -1;
    }
}

std::filesystem::path copyOfWaitingProgram(const std::filesystem::path& file) {
    std::filesystem::copy_file("/bin/sleep", file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file;
}

}  // namespace dtg::test
