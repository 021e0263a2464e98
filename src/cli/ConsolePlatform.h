// What the console program does each platform's own way: the user's request to stop a run, and
// whether the error stream is a terminal.
#pragma once

#include <memory>

#include "shell/RunController.h"

namespace dtg {

// While an instance lives, the user's stop keys ask the run of `run` to stop: on POSIX SIGINT
// (Ctrl-C, exit status 130) and SIGTERM (143), and the handlers that were there before are put back
// when it goes; a signal that was ignored when the program started (a run in the background of a
// script, or under nohup) stays ignored. On Windows Ctrl-C and Ctrl-Break (130), through a
// console control handler that is removed when it goes. Runs do not nest, so one at a time.
class StopRequests {
  public:
    explicit StopRequests(RunController& run);
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved;
};

// True when the program's error stream is a terminal (on Windows: a console).
bool errorStreamIsTerminal();

}  // namespace dtg
