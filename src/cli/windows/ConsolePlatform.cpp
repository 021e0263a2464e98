#include "cli/ConsolePlatform.h"

#include <windows.h>

#include <atomic>

#include "cli/ConsoleRunner.h"

namespace dtg {

namespace {

// The run that Ctrl-C stops. The system calls the handler on a thread of its own; the controller's
// stop request is safe from any thread.
std::atomic<RunController*> stoppableRun{nullptr};

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    RunController* run = stoppableRun.load();
    if (run == nullptr) {
        return FALSE;
    }
    run->requestStop(kExitStoppedByInterrupt);
    return TRUE;
}

}  // namespace

struct StopRequests::Saved {
    bool installed = false;
};

StopRequests::StopRequests(RunController& run) : saved(std::make_unique<Saved>()) {
    stoppableRun.store(&run);
    // A program started with Ctrl-C ignored never sees the event: the handler is not called.
    saved->installed = ::SetConsoleCtrlHandler(onControl, TRUE) != 0;
}

StopRequests::~StopRequests() {
    if (saved->installed) {
        ::SetConsoleCtrlHandler(onControl, FALSE);
    }
    stoppableRun.store(nullptr);
}

bool errorStreamIsTerminal() {
    // A console that takes the escape sequences of the redrawn status line (ConsoleStreams turns
    // them on where the system has them).
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0 &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace dtg
