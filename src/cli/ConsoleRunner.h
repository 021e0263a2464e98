// The console program: runs exactly what the Start button runs, prints every message to the
// error stream and answers an exit status. Takes its streams, so that tests run it in-process.
//
// While a run goes on, SIGINT and SIGTERM (on Windows Ctrl-C and Ctrl-Break) ask it to stop: it
// rolls back and exits 130 or 143 (see ConsolePlatform.h). Nothing is thrown: a failure of any
// kind ends in an exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "run/RunReport.h"

namespace dtg {

// Exit statuses of the console program.
enum ExitStatus : int {
    kExitCompleted = 0,            // also a dry run that found nothing against a run
    kExitCompletedWithLosses = 1,  // completed, some data not carried whole
    kExitRefused = 2,              // guard, folder, files, keys or the backup: nothing written
    kExitOpenFailed = 3,           // the DTG database did not open
    kExitInterrupted = 4,          // an error stopped the run; rolled back
    kExitDuplicatesDeclined =
        5,            // works already in KSV_DTG.DB, no --only-new or --allow-duplicates
    kExitUsage = 64,  // the command line was wrong
    kExitStoppedByInterrupt = 130,  // SIGINT (Ctrl-C); rolled back
    kExitStoppedByTerminate = 143,  // SIGTERM; rolled back
};

// args: the command-line arguments without the program name. programPath: the program's own
// path (the default settings file lies beside it). Progress goes to `err` only when it is
// std::cerr on a terminal, or when --progress asks for it.
int runConsole(const std::vector<std::string>& args, const std::string& programPath,
               std::ostream& out, std::ostream& err);

}  // namespace dtg
