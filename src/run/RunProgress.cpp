/*
 * Turns the run's events into what the user watches. apply() records each event's stage, table and
 * row figures in the fields, and statusText(), barMaximum() and barPosition() read those fields
 * back for a given moment, so the caller can redraw as the clock moves between events. Per-table
 * totals start from the RowCounts event and are replaced by each table event's own total, while
 * the rows carried per table hold the latest done of each table. Their sums give the overall share
 * and the time left, which is timed from the first table event rather than from the start.
 */
#include "run/RunProgress.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "db/Messages.h"
#include "model/Text.h"
#include "run/RunStatus.h"

namespace dtg {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The time left is guessed only after the tables have run this long: before, the rate says little.
constexpr auto kEstimateAfter = seconds(2);

// "1:05"
std::u16string minutesSeconds(int64_t totalSeconds) {
    // Whole minutes, then the seconds padded to two digits: 65 gives "1:05" and 600 gives "10:00";
    // minutes are never folded into hours.
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(totalSeconds / 60),
                  static_cast<long long>(totalSeconds % 60));
    return fromUtf8(text);
}

// Negative values become 0 and values past the int32 range become its maximum, so a bar never gets
// a negative or wrapped figure.
int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// "位置情報 (10/10)"
std::u16string tableStage(TableId id) {
    // The stage name is looked up by the table's enum value, and the position is that value plus
    // one over the table count, so with ten tables the last one reads "(10/10)".
    const auto index = static_cast<std::size_t>(id);
    return std::u16string(msg::kStageTables[index]) + u" (" + fromUtf8(std::to_string(index + 1)) +
           u"/" + fromUtf8(std::to_string(kTableCount)) + u")";
}

}  // namespace

RunProgress::RunProgress(Clock::time_point start_) : start(start_) {}

void RunProgress::apply(const RunEvent& event, Clock::time_point now) {
    using Kind = RunEvent::Kind;
    switch (event.kind) {
        case Kind::WaitingForLock:
            stage = Stage::Waiting;
            // The wait's start and its length in milliseconds (carried in the event's total) let
            // statusText count the seconds left with no further events.
            waitingSince = now;
            waitMs = event.total;
            break;
        case Kind::LockTaken:
            stage = Stage::None;
            break;
        case Kind::RowCounts:
            // RowCounts replaces every table's count at once; the table events below then correct
            // single tables.
            counts = event.counts;
            countsKnown = true;
            break;
        case Kind::BackupStarted:
        case Kind::BackupProgress:
            stage = Stage::Backup;
            done = event.done;
            total = event.total;
            break;
        case Kind::BackupDone:
            stage = Stage::None;
            break;
        case Kind::Sorting:
            stage = Stage::Sorting;
            table = event.table;
            // Sorting clears the current done and total, but carried keeps what earlier tables
            // reached.
            done = 0;
            total = 0;
            break;
        case Kind::TableStarted:
        case Kind::RowsDone:
        case Kind::TableEnded:
            // Only the first table event sets this, so the rate for the time left leaves out the
            // wait and the backup before it.
            if (!tablesStarted) {
                tablesStarted = now;
            }
            stage = Stage::Table;
            table = event.table;
            done = event.done;
            total = event.total;
            // The per-table slots are overwritten, not added to, so repeated RowsDone events for
            // one table never count its rows twice.
            if (table) {
                carried[static_cast<std::size_t>(*table)] = event.done;
                // The sort counts the rows exactly; the count up front may have been a guess.
                counts[static_cast<std::size_t>(*table)] = event.total;
            }
            break;
        case Kind::Committing:
            stage = Stage::Committing;
            break;
        case Kind::DuplicatesFound:
            // Duplicates change nothing shown here, so the stage stays as it was.
            break;
        case Kind::RestoreChecking:
            stage = Stage::RestoreCheck;
            break;
        case Kind::RestoreCopying:
            stage = Stage::RestoreCopy;
            done = event.done;
            total = event.total;
            break;
        case Kind::RestoreVerifying:
            stage = Stage::RestoreVerify;
            break;
    }
}

int64_t RunProgress::overallDone() const {
    int64_t sum = 0;
    for (const int64_t rows : carried) {
        sum += rows;
    }
    return sum;
}

int64_t RunProgress::overallTotal() const {
    int64_t sum = 0;
    for (const int64_t rows : counts) {
        sum += rows;
    }
    return sum;
}

std::optional<int> RunProgress::overallPercent() const {
    if (!countsKnown) {
        return std::nullopt;
    }
    const int64_t all = overallTotal();
    // No rows at all counts as finished: 100 rather than a division by zero.
    if (all <= 0) {
        return 100;
    }
    // For example, 710,000 carried of 1,000,000 gives 71; the min caps the share at 100 when the
    // carried rows pass the counts.
    return static_cast<int>(std::min<int64_t>(100, overallDone() * 100 / all));
}

std::u16string RunProgress::statusText(Clock::time_point now) const {
    const std::u16string gap = msg::kStatusSeparator;
    std::u16string text;
    switch (stage) {
        case Stage::None:
            return {};
        case Stage::Waiting: {
            const int64_t waited = duration_cast<milliseconds>(now - waitingSince).count();
            // Rounded up to whole seconds: a 45,000 ms wait with 200 ms waited gives (44,800 +
            // 999) / 1000 = 45. Once the wait has run out, it stays at 0.
            const int64_t left = std::max<int64_t>(0, (waitMs - waited + 999) / 1000);
            return std::u16string(msg::kWaitingForKsv) + msg::kWaitingLeft +
                   fromUtf8(std::to_string(left)) + msg::kSecondsUnit;
        }
        case Stage::Backup:
        case Stage::RestoreCopy:
            text = stage == Stage::Backup ? msg::kStageBackup : msg::kStageRestoreCopy;
            // Without a known size the percentage is left off instead of dividing by zero.
            if (total > 0) {
                text += gap + fromUtf8(std::to_string(done * 100 / total)) + u"%";
            }
            break;
        case Stage::RestoreCheck:
            text = msg::kStageRestoreCheck;
            break;
        case Stage::RestoreVerify:
            text = msg::kStageRestoreVerify;
            break;
        case Stage::Sorting:
            text = tableStage(*table) + gap + msg::kStageSorting;
            break;
        case Stage::Table:
            text = tableStage(*table) + gap + groupedNumber(done) + u" / " + groupedNumber(total) +
                   msg::kRowsUnit;
            break;
        case Stage::Committing:
            text = msg::kStageCommit;
            break;
    }
    if (const std::optional<int> percent = overallPercent();
        percent && (stage == Stage::Sorting || stage == Stage::Table)) {
        text += gap + msg::kOverall + fromUtf8(std::to_string(*percent)) + u"%";
    }
    // The time taken is always appended, counted from the start given to the constructor.
    text += gap + msg::kElapsed + minutesSeconds(duration_cast<seconds>(now - start).count());
    // The time left, from the rate of the rows carried so far.
    if (tablesStarted && countsKnown && (stage == Stage::Sorting || stage == Stage::Table)) {
        const auto spent = now - *tablesStarted;
        const int64_t carriedRows = overallDone();
        const int64_t all = overallTotal();
        // This needs two seconds of tables, some rows carried and some still to go. With 5,000 ms
        // spent and 416,660 of 1,000,000 rows carried, 5,000 × 583,340 / 416,660 = 7,000 ms,
        // rounded up to 7 s and shown as "0:07".
        if (spent >= kEstimateAfter && carriedRows > 0 && all > carriedRows) {
            const auto spentMs = duration_cast<milliseconds>(spent).count();
            const int64_t leftSeconds = (spentMs * (all - carriedRows) / carriedRows + 999) / 1000;
            text += gap + msg::kTimeLeft + minutesSeconds(leftSeconds);
        }
    }
    return text;
}

int32_t RunProgress::barMaximum() const {
    switch (stage) {
        case Stage::Backup:
        case Stage::RestoreCopy:
            // The backup and a restore copy report in thousandths, so their bar's range is fixed
            // at 1000.
            return 1000;
        case Stage::Table:
            // At least 1, so an empty table still gives the bar a valid range.
            return std::max<int32_t>(1, clampToInt32(total));
        default:
            return 1;
    }
}

int32_t RunProgress::barPosition() const {
    switch (stage) {
        case Stage::Backup:
        case Stage::RestoreCopy:
            // For example, 300 of 1,200 bytes gives 250 thousandths. For a table, done is capped
            // at total so the position never passes barMaximum.
            return total > 0 ? clampToInt32(done * 1000 / total) : 0;
        case Stage::Table:
            return clampToInt32(std::min(done, total));
        default:
            return 0;
    }
}

}  // namespace dtg
