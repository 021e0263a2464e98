#include "cli/ConsolePlatform.h"

#include <windows.h>

#include <atomic>

#include "cli/ConsoleRunner.h"

namespace dtg {

namespace {

// The form that Ctrl-C stops. The system calls the handler on a thread of its own; the form's
// stop request is safe from any thread.
std::atomic<MainForm*> stoppableForm{nullptr};

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    MainForm* form = stoppableForm.load();
    if (form == nullptr) {
        return FALSE;
    }
    form->requestStop(kExitStoppedByInterrupt);
    return TRUE;
}

}  // namespace

struct StopRequests::Saved {
    bool installed = false;
};

StopRequests::StopRequests(MainForm& form) : saved(std::make_unique<Saved>()) {
    stoppableForm.store(&form);
    // A program started with Ctrl-C ignored never sees the event: the handler is not called.
    saved->installed = ::SetConsoleCtrlHandler(onControl, TRUE) != 0;
}

StopRequests::~StopRequests() {
    if (saved->installed) {
        ::SetConsoleCtrlHandler(onControl, FALSE);
    }
    stoppableForm.store(nullptr);
}

bool errorStreamIsTerminal() {
    // A console that takes the escape sequences of the redrawn status line (ConsoleStreams turns
    // them on where the system has them).
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0 &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace dtg
