#include "shell/RunController.h"

#include <exception>
#include <utility>

#include "db/Messages.h"
#include "model/Text.h"
#include "run/RunMessages.h"
#include "run/RunStatus.h"
#include "shell/BackupList.h"
#include "shell/FileSystem.h"

namespace dtg {

namespace {

// Marks a handler of the front end's thread as running while it lives.
class HandlerRunning {
  public:
    explicit HandlerRunning(bool& flag_) : flag(flag_) { flag = true; }
    ~HandlerRunning() { flag = false; }
    HandlerRunning(const HandlerRunning&) = delete;
    HandlerRunning& operator=(const HandlerRunning&) = delete;

  private:
    bool& flag;
};

}  // namespace

RunController::RunController(FrontEnd& frontEnd_, FormEnvironment environment, RunThread thread,
                             std::function<Clock::time_point()> clock)
    : frontEnd(frontEnd_),
      form(frontEnd_, std::move(environment)),
      threading(thread),
      now(clock ? std::move(clock) : [] { return Clock::now(); }) {}

RunController::~RunController() {
    shutDown([] {});
}

void RunController::runHandler(void (MainForm::*handler)()) {
    if (handlerRunning || running()) {
        return;
    }
    const HandlerRunning guard(handlerRunning);
    (form.*handler)();
}

void RunController::activated() {
    runHandler(&MainForm::activated);
}

void RunController::folderButtonClicked() {
    runHandler(&MainForm::folderButtonClicked);
}

bool RunController::running() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return isRunning;
}

RunReport RunController::lastReport() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return report;
}

void RunController::requestStop(int exitStatus) noexcept {
    stopExitStatus.store(exitStatus);
    stopRequested.store(true);
}

void RunController::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !isRunning; });
}

void RunController::startClicked(StartOptions options) {
    begin(options, std::nullopt);
}

void RunController::restoreClicked(const std::u16string& backup) {
    if (running()) {
        return;
    }
    begin(StartOptions{}, backup);
}

void RunController::restoreMenuChosen() {
    if (handlerRunning || running()) {
        return;
    }
    std::u16string chosen;
    {
        const HandlerRunning guard(handlerRunning);
        const std::u16string folder = trimControl(frontEnd.folderText());
        if (folder.empty() || !directoryExists(folder)) {
            frontEnd.showMessage(folderWrongMessage(std::nullopt));
            return;
        }
        const std::vector<BackupRow> rows = listBackups(folder);
        if (rows.empty()) {
            frontEnd.showMessage(noBackupsMessage(folder));
            return;
        }
        const std::optional<std::size_t> index = frontEnd.chooseBackup(rows);
        if (!index || *index >= rows.size() ||
            !frontEnd.askRestore(restoreQuestion(rows[*index]))) {
            return;
        }
        chosen = rows[*index].path;
    }
    restoreClicked(chosen);
}

void RunController::begin(StartOptions options, std::optional<std::u16string> backup) {
    if (handlerRunning) {
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (isRunning && ended) {
            return;  // the run is telling the front end that it ended
        }
        if (isRunning) {
            // A double click is one press: its second half must not ask to stop what it started.
            const bool samePress = now() - startedAt < kSamePress;
            lock.unlock();
            if (!samePress) {
                askStop();
            }
            return;
        }
        isRunning = true;
        ended = false;
        questionOpen = false;
        commitBegun = false;
        closeAfterRun = false;
        restoring = backup.has_value();
        startedAt = now();
    }
    // A stop asked for while no run went on is forgotten.
    stopRequested.store(false);
    stopExitStatus.store(130);
    if (worker.joinable()) {
        worker.join();
    }
    std::u16string folderText = frontEnd.folderText();
    frontEnd.runningChanged(true);
    {
        const std::lock_guard<std::mutex> lock(progressMutex);
        progress.emplace(Clock::now());
        shownLine = ProgressLine{};
    }
    ticker = std::jthread([this](std::stop_token token) { tick(std::move(token)); });
    if (threading == RunThread::Caller) {
        runOnce(std::move(folderText), options, std::move(backup));
        return;
    }
    try {
        worker = std::thread(
            [this, folderText, options, backup] { runOnce(folderText, options, backup); });
    } catch (...) {
        ticker.request_stop();
        ticker.join();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            isRunning = false;
        }
        changed.notify_all();
        frontEnd.runningChanged(false);
        throw;
    }
}

bool RunController::closeRequested() {
    if (handlerRunning) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!isRunning || ended) {
            return true;
        }
        if (closeAfterRun) {
            return false;  // already agreed; the window goes when the run has ended
        }
    }
    if (!askStop()) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (isRunning) {
        closeAfterRun = true;
        return false;
    }
    return true;
}

bool RunController::askStop() {
    bool ofRestore = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Once the commit has begun the run can no longer be undone: nothing to ask.
        if (!isRunning || questionOpen || commitBegun || stopRequested.load()) {
            return false;
        }
        questionOpen = true;
        ofRestore = restoring;
    }
    bool yes = false;
    try {
        yes = frontEnd.askStop(ofRestore ? msg::kRestoreStopQuestion : msg::kStopQuestion);
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            questionOpen = false;
        }
        changed.notify_all();
        throw;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        questionOpen = false;
        if (yes) {
            stopExitStatus.store(130);
            stopRequested.store(true);
        }
    }
    changed.notify_all();
    return yes;
}

void RunController::waitForAnswer() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !questionOpen; });
}

void RunController::runOnce(std::u16string folderText, StartOptions options,
                            std::optional<std::u16string> backup) {
    const RunHooks hooks{
        *this,
        stopRequested,
        stopExitStatus,
        [this](const std::u16string& question) {
            waitForAnswer();
            // A front end going away answers nothing: the run is not carried.
            return goingAway.load() ? DuplicateAnswer::Cancel : frontEnd.askDuplicates(question);
        },
        [this] {
            // The run waits here while the user decides whether to stop it.
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return !questionOpen; });
            if (stopRequested.load()) {
                throw RunStopped();
            }
            commitBegun = true;
        },
    };
    RunEnd end;
    try {
        end = backup ? form.restore(folderText, *backup, hooks)
                     : form.run(folderText, options, hooks);
    } catch (...) {
        end.report.outcome = RunOutcome::Interrupted;
        end.report.interruptionError = currentExceptionText();
        end.messages.push_back(fromUtf8(end.report.interruptionError));
    }

    ticker.request_stop();
    ticker.join();
    {
        // The bar is never left part-filled, and the status line is cleared.
        const std::lock_guard<std::mutex> lock(progressMutex);
        progress.reset();
        shownLine = ProgressLine{};
        if (!goingAway.load()) {
            frontEnd.showProgress(shownLine);
        }
    }
    // A stop question still open is answered before the run says how it ended.
    waitForAnswer();
    for (const std::u16string& text : end.messages) {
        if (!goingAway.load()) {
            frontEnd.showMessage(text);
        }
    }
    // The front end is told before the run counts as over, so that whoever waits for the end
    // finds the window idle (or closed) already.
    bool closeNow = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        report = std::move(end.report);
        ended = true;
        closeNow = closeAfterRun;
        closeAfterRun = false;
    }
    if (!goingAway.load()) {
        frontEnd.runningChanged(false);
        if (closeNow) {
            frontEnd.closeWindow();
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        isRunning = false;
    }
    changed.notify_all();
}

void RunController::onRunEvent(const RunEvent& event) noexcept {
    try {
        const std::lock_guard<std::mutex> lock(progressMutex);
        if (progress) {
            progress->apply(event, Clock::now());
        }
        if (!goingAway.load()) {
            frontEnd.runEvent(event);
        }
    } catch (...) {
        // What the user sees of progress never stops a run.
    }
    showProgress();
}

void RunController::showProgress() noexcept {
    try {
        const std::lock_guard<std::mutex> lock(progressMutex);
        if (!progress || goingAway.load()) {
            return;
        }
        const auto time = Clock::now();
        ProgressLine line{progress->statusText(time), progress->barMaximum(),
                          progress->barPosition()};
        if (line != shownLine) {
            shownLine = line;
            frontEnd.showProgress(line);
        }
    } catch (...) {
    }
}

void RunController::tick(std::stop_token token) {
    std::mutex tickMutex;
    std::condition_variable_any wake;
    std::unique_lock<std::mutex> lock(tickMutex);
    while (!token.stop_requested()) {
        wake.wait_for(lock, token, kTick, [] { return false; });
        if (!token.stop_requested()) {
            showProgress();
        }
    }
}

void RunController::shutDown(const std::function<void()>& pump) noexcept {
    goingAway.store(true);
    requestStop();
    if (threading == RunThread::Worker) {
        std::unique_lock<std::mutex> lock(mutex);
        while (isRunning) {
            lock.unlock();
            try {
                pump();
            } catch (...) {
            }
            lock.lock();
            changed.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    if (worker.joinable()) {
        worker.join();
    }
}

}  // namespace dtg
