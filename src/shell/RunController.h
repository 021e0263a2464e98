// The one owner of a run's state for every front end: the Qt window, the Win32 window, the
// console program and the tests only render what it hands them and answer its questions.
//
// It owns the run's thread (or runs on the caller's), the user's stop request, the stop
// question and the close that waits for the run, the duplicate question, the clock that keeps
// the status line ticking, and the one exit of every run: the status line is cleared, the run's
// line is in the run log, then its messages are shown, then the front end is told it ended.
//
// The rules it keeps:
// - While the stop question is open the run does not commit: it may carry its rows, then waits
//   for the answer. はい rolls it back ("データの統合を中止しました。"), いいえ lets it commit.
// - No question outlives its run: a run's messages wait until the stop question is answered, and
//   once the commit has begun the question is no longer asked.
// - A second press of Start within half a second of the first is the same press.
// - A stop reaches the run within a fraction of a second: at its next row, inside a sort, during
//   the wait for the lock and during the backup copy.
//
// A restore (a backup put back, MainForm::restore) is a run of its own kind: the same thread,
// stop, stop question (worded for the restore), close, status line, messages and exit.
//
// startClicked, restoreClicked, restoreMenuChosen, closeRequested, activated and
// folderButtonClicked are called on the front end's thread; requestStop from any thread and from a
// signal handler. Throws nothing but std::bad_alloc and what the front end throws on its own
// thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "run/RunEvents.h"
#include "run/RunProgress.h"
#include "run/RunReport.h"
#include "shell/FrontEnd.h"
#include "shell/MainForm.h"

namespace dtg {

// Where a run runs: on the thread that pressed Start (the console program, most tests), or on a
// thread of its own so that a window keeps drawing and answering.
enum class RunThread { Caller, Worker };

class RunController : private RunEvents {
  public:
    using Clock = std::chrono::steady_clock;

    // A second press of Start this soon after the first is the same press.
    static constexpr auto kSamePress = std::chrono::milliseconds(500);
    // How often the status line is drawn anew while nothing else happens (the clock ticks).
    static constexpr auto kTick = std::chrono::milliseconds(250);

    // `clock` tells the time for the double press (tests inject it; null: the steady clock).
    RunController(FrontEnd& frontEnd, FormEnvironment environment,
                  RunThread thread = RunThread::Caller,
                  std::function<Clock::time_point()> clock = {});
    // A run still going is asked to stop and waited for; see shutDown.
    ~RunController() override;
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // The window's activation and folder button: ignored during a run, and while another of
    // these handlers still runs (the folder dialog is open and the window answers activations).
    void activated();
    void folderButtonClicked();
    // Start (ignored while the folder dialog is open): idle, a run begins (and with
    // RunThread::Caller, ends before this returns). During a run, the stop question, unless this is
    // the same press as the one that started it.
    void startClicked(StartOptions options = {});
    // A restore of the backup `backup` (a file name in the database folder, or a path) on the
    // folder of FrontEnd::folderText, run as startClicked runs a run; ignored during a run.
    void restoreClicked(const std::u16string& backup);
    // The window's menu item "バックアップから戻す…" (ignored during a run, and while another
    // handler runs): the backups of the folder are listed (FrontEnd::chooseBackup; a message
    // when there are none or the folder is wrong), the chosen one is asked about
    // (Question::Restore), and after はい restored as restoreClicked does.
    void restoreMenuChosen();
    // The user closes the window: true when it may close now; never while the folder dialog is
    // open. During a run the stop question is asked; after はい the run stops and
    // FrontEnd::closeWindow is called once it has ended.
    bool closeRequested();
    // Stops the run without a question (Ctrl-C, SIGTERM, a test): it rolls back and reports
    // `exitStatus`. Only atomic stores: safe in a signal handler. Forgotten when the next run
    // starts.
    void requestStop(int exitStatus = 130) noexcept;

    // True from Start until the run's end has been shown and the front end told.
    bool running() const;
    // Waits until no run is going.
    void waitUntilIdle();
    // The last run's report (empty before the first run).
    RunReport lastReport() const;

    // For a front end that goes away during a run: the run is stopped, nothing more is shown or
    // asked (the stop question is answered いいえ, the duplicate question キャンセル, a message
    // dropped), and this waits for the run, calling `pump` every few milliseconds so that a call
    // the run is waiting on in the front end's thread can be carried out. Never throws.
    void shutDown(const std::function<void()>& pump) noexcept;

  private:
    void onRunEvent(const RunEvent& event) noexcept override;
    // Runs a handler of the front end's own thread unless one runs already or a run goes on.
    void runHandler(void (MainForm::*handler)());
    // Starts a run, or with `backup` a restore of it.
    void begin(StartOptions options, std::optional<std::u16string> backup);
    void runOnce(std::u16string folderText, StartOptions options,
                 std::optional<std::u16string> backup);
    // Asks the stop question once; true for はい.
    bool askStop();
    // Waits while the stop question is open.
    void waitForAnswer();
    void showProgress() noexcept;
    void tick(std::stop_token stopToken);

    FrontEnd& frontEnd;
    MainForm form;
    const RunThread threading;
    std::function<Clock::time_point()> now;

    std::atomic<bool> stopRequested{false};
    std::atomic<int> stopExitStatus{130};
    std::atomic<bool> goingAway{false};
    bool handlerRunning = false;  // on the front end's thread: activated or the folder button

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool isRunning = false;
    bool questionOpen = false;
    bool commitBegun = false;
    bool ended = false;  // the run has said how it ended; the front end is being told
    bool closeAfterRun = false;
    bool restoring = false;  // the run is a restore
    Clock::time_point startedAt{};
    RunReport report;

    // The status line's model, drawn from the run's events and the clock.
    std::mutex progressMutex;
    std::optional<RunProgress> progress;
    ProgressLine shownLine;

    std::thread worker;
    std::jthread ticker;
};

}  // namespace dtg
