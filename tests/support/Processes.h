// Programs that tests start and end themselves: a process under a chosen program file, ended and
// waited for by its own process id or handle when the object goes, never by its name.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace dtg::test {

class StartedProgram {
  public:
    // Starts `program` with the first argument `firstArgument` (what the process calls itself)
    // and the argument "60"; returns once the process shows under its names.
    StartedProgram(const std::filesystem::path& program, const std::string& firstArgument);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const;
    // Ends the process and waits until it is gone.
    void stop();

  private:
    struct Process;
    std::unique_ptr<Process> process;
};

// A copy of a program that only waits for a minute, at `file`: sleep on POSIX, the project's
// dtg-test-sleeper.exe (beside the test program) on Windows. Returns `file`.
std::filesystem::path copyOfWaitingProgram(const std::filesystem::path& file);

}  // namespace dtg::test
