// The run's side of what the user sees and controls: it publishes the run's events (see
// RunEvents.h), the row counts at most ten times a second, and carries the user's wish to stop.
// A stop that was asked for ends the run at the next row with RunStopped; before its commit the
// run passes the commit gate, which may hold it (a question to the user is open) or stop it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "model/Tables.h"
#include "run/RunEvents.h"

namespace dtg {

// Thrown where a run notices that the user asked it to stop.
class RunStopped : public std::runtime_error {
  public:
    RunStopped() : std::runtime_error("stopped by the user") {}
};

class RunStatus {
  public:
    // `stop` is the flag the user's request sets; `events` receives what the run does.
    RunStatus(RunEvents& events, const std::atomic<bool>& stop);

    // Throws RunStopped when a stop was asked for.
    void checkStop() const;
    bool stopAsked() const { return stop.load(std::memory_order_relaxed); }
    const std::atomic<bool>& stopFlag() const { return stop; }

    // Called right before the commit: runs the gate set with holdCommitWith (which may wait for
    // the user and may throw RunStopped), then checks the stop once more.
    void beforeCommit();
    void holdCommitWith(std::function<void()> gate) { commitGate = std::move(gate); }

    void waitingForLock(int32_t timeoutMs);
    void lockTaken();
    void rowCounts(const std::array<int64_t, kTableCount>& counts);
    void backupStarted(int64_t bytes);
    void backupProgress(int64_t done);
    void backupDone(const std::u16string& path, int64_t bytes);
    void sorting(TableId id);
    void table(TableId id, int64_t total);
    // Rows carried of the table begun last; published at most ten times a second, and always
    // for its last row.
    void rows(int64_t done);
    void tableEnded();
    void committing();
    // A restore: the backup is checked, `done` of `total` pages are copied (published once per
    // thousandth), the result checked.
    void restoreChecking();
    void restoreCopying(int64_t done, int64_t total);
    void restoreVerifying();

    void publish(RunEvent event) noexcept { events.onRunEvent(event); }

  private:
    RunEvents& events;
    const std::atomic<bool>& stop;
    std::function<void()> commitGate;
    std::chrono::steady_clock::time_point lastShown{};
    TableId current = TableId::Group;
    int64_t done = 0;
    int64_t total = 0;
    int64_t backupBytes = 0;
    int64_t restorePermille = -1;  // the share of a restore's pages last published, in 1/1000
};

// "1,234,567"
std::u16string groupedNumber(int64_t number);

}  // namespace dtg
