// The console program: runs exactly what the Start button runs, prints every message to the
// error stream and answers an exit status. Takes its streams, so that tests run it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "run/RunReport.h"

namespace dtg {

// Exit statuses of the console program.
enum ExitStatus : int {
    kExitCompleted = 0,
    kExitCompletedWithLosses = 1,
    kExitRefused = 2,
    kExitOpenFailed = 3,
    kExitInterrupted = 4,
};


// args: the command-line arguments without the program name. programPath: the program's own
// path (the default settings file lies beside it).
int runConsole(const std::vector<std::string>& args, const std::string& programPath,
               std::ostream& out, std::ostream& err);

}  // namespace dtg
