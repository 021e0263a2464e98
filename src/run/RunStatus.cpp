/*
 * Turns the run's calls into RunEvent values and passes each to the RunEvents receiver, throttling
 * the frequent ones. Row and backup progress go out at most once per 100 ms but always at their
 * end, and a restore's pages once per thousandth. The current table, its row figures and the
 * backup size are kept between calls, so table() must come before rows() and tableEnded(), and
 * backupStarted() before backupProgress(). The wish to stop is read from the shared atomic flag.
 */
#include "run/RunStatus.h"

#include <utility>

namespace dtg {

namespace {

// The row counts reach the front ends at most this often; more would only load their queues.
constexpr auto kRowsInterval = std::chrono::milliseconds(100);

// Only the kind is set here; each caller fills the fields its event needs.
RunEvent eventOf(RunEvent::Kind kind) {
    RunEvent event;
    event.kind = kind;
    return event;
}

}  // namespace

RunStatus::RunStatus(RunEvents& events_, const std::atomic<bool>& stop_)
    : events(events_), stop(stop_) {}

void RunStatus::checkStop() const {
    if (stopAsked()) {
        throw RunStopped();
    }
}

void RunStatus::beforeCommit() {
    // The gate runs first and the stop check after it, so a stop asked while the gate waited still
    // ends the run before the commit. With no gate set, only the check remains.
    if (commitGate) {
        commitGate();
    }
    checkStop();
}

std::u16string groupedNumber(int64_t number) {
    // The digits of the magnitude, with a comma before each digit whose remaining count is a
    // multiple of three: 1234567 gives "1,234,567" and -1000 gives "-1,000".
    const std::string digits = std::to_string(number < 0 ? -number : number);
    std::u16string text = number < 0 ? u"-" : u"";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += u',';
        }
        text += static_cast<char16_t>(digits[i]);
    }
    return text;
}

void RunStatus::waitingForLock(int32_t timeoutMs) {
    RunEvent event = eventOf(RunEvent::Kind::WaitingForLock);
    event.total = timeoutMs;
    publish(std::move(event));
}

void RunStatus::lockTaken() {
    publish(eventOf(RunEvent::Kind::LockTaken));
}

void RunStatus::rowCounts(const std::array<int64_t, kTableCount>& counts) {
    RunEvent event = eventOf(RunEvent::Kind::RowCounts);
    event.counts = counts;
    publish(std::move(event));
}

void RunStatus::backupStarted(int64_t bytes) {
    backupBytes = bytes;
    RunEvent event = eventOf(RunEvent::Kind::BackupStarted);
    event.total = bytes;
    publish(std::move(event));
}

void RunStatus::backupProgress(int64_t bytesDone) {
    const auto now = std::chrono::steady_clock::now();
    // Skipped within 100 ms of the last one unless the copy has reached its size, so the final
    // figure is always sent.
    if (bytesDone < backupBytes && now - lastShown < kRowsInterval) {
        return;
    }
    lastShown = now;
    RunEvent event = eventOf(RunEvent::Kind::BackupProgress);
    event.done = bytesDone;
    event.total = backupBytes;
    publish(std::move(event));
}

void RunStatus::backupDone(const std::u16string& path, int64_t bytes) {
    RunEvent event = eventOf(RunEvent::Kind::BackupDone);
    event.text = path;
    event.total = bytes;
    event.done = bytes;
    publish(std::move(event));
}

void RunStatus::sorting(TableId id) {
    RunEvent event = eventOf(RunEvent::Kind::Sorting);
    event.table = id;
    publish(std::move(event));
}

void RunStatus::table(TableId id, int64_t rows) {
    current = id;
    done = 0;
    total = rows;
    // Resetting the clock here holds back RowsDone events for the first 100 ms of each table.
    lastShown = std::chrono::steady_clock::now();
    RunEvent event = eventOf(RunEvent::Kind::TableStarted);
    event.table = id;
    event.total = rows;
    publish(std::move(event));
}

void RunStatus::rows(int64_t rowsDone) {
    // done is stored even when nothing is published, so tableEnded reports the last figure.
    done = rowsDone;
    const auto now = std::chrono::steady_clock::now();
    // The last row (done equal to total) passes the throttle.
    if (rowsDone != total && now - lastShown < kRowsInterval) {
        return;
    }
    lastShown = now;
    RunEvent event = eventOf(RunEvent::Kind::RowsDone);
    event.table = current;
    event.done = rowsDone;
    event.total = total;
    publish(std::move(event));
}

void RunStatus::tableEnded() {
    RunEvent event = eventOf(RunEvent::Kind::TableEnded);
    event.table = current;
    event.done = done;
    event.total = total;
    publish(std::move(event));
}

void RunStatus::committing() {
    publish(eventOf(RunEvent::Kind::Committing));
}

void RunStatus::restoreChecking() {
    publish(eventOf(RunEvent::Kind::RestoreChecking));
}

void RunStatus::restoreCopying(int64_t pagesDone, int64_t pages) {
    // Each thousandth once: as often as the bar can move, and alike on every machine.
    const int64_t permille = pages > 0 ? pagesDone * 1000 / pages : 1000;
    if (permille == restorePermille) {
        return;
    }
    restorePermille = permille;
    RunEvent event = eventOf(RunEvent::Kind::RestoreCopying);
    event.done = pagesDone;
    event.total = pages;
    publish(std::move(event));
}

void RunStatus::restoreVerifying() {
    publish(eventOf(RunEvent::Kind::RestoreVerifying));
}

}  // namespace dtg
