#include "cli/ConsolePlatform.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "cli/ConsoleRunner.h"

namespace dtg {

namespace {

// The run that a signal stops. The handler only loads this and stores to the controller's stop
// flag, both lock-free atomics.
std::atomic<RunController*> stoppableRun{nullptr};
static_assert(std::atomic<RunController*>::is_always_lock_free);

void onStopSignal(int signal) {
    if (RunController* run = stoppableRun.load()) {
        run->requestStop(signal == SIGTERM ? kExitStoppedByTerminate : kExitStoppedByInterrupt);
    }
}

bool install(int signal, struct sigaction& previous) {
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; the run notices the stop at its next row.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

struct StopRequests::Saved {
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    bool installedInt = false;
    bool installedTerm = false;
};

StopRequests::StopRequests(RunController& run) : saved(std::make_unique<Saved>()) {
    stoppableRun.store(&run);
    saved->installedInt = install(SIGINT, saved->previousInt);
    saved->installedTerm = install(SIGTERM, saved->previousTerm);
}

StopRequests::~StopRequests() {
    if (saved->installedTerm) {
        ::sigaction(SIGTERM, &saved->previousTerm, nullptr);
    }
    if (saved->installedInt) {
        ::sigaction(SIGINT, &saved->previousInt, nullptr);
    }
    stoppableRun.store(nullptr);
}

bool errorStreamIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace dtg
