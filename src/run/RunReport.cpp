/*
 * Derives verdicts from the counters the run fills in: whether a table or the whole run lost data,
 * and what a rollback clears. It also supplies the fixed names and exit statuses that the console
 * program and the run log use for outcomes and answers. Only markRolledBack changes anything;
 * every other function reads its argument or the report.
 */
#include "run/RunReport.h"

#include <string>

namespace dtg {

const char* ksvTableName(KsvTableId table) {
    // The names have one source, the table descriptions.
    switch (table) {
        case KsvTableId::Group:
            return tableName(TableId::Group);
        case KsvTableId::Car:
            return tableName(TableId::Car);
        case KsvTableId::Driver:
            return tableName(TableId::Driver);
    }
    return "";
}

bool readHasLosses(const ReadStats& stats) {
    return stats.stoppedEarly || stats.valuesCut > 0;
}

// A DTG value changed by the reading rules does not arrive as it was; a KSV value so read only
// takes part in matching.
bool TableReport::hasLosses() const {
    return failed > 0 || notReconciled > 0 || readHasLosses(dtg) || dtg.valuesChanged > 0;
}

void RunReport::markRolledBack() {
    // rolledBack is set and every written count cleared, while failed and firstWriteError keep
    // what the writes reported.
    rolledBack = true;
    for (TableReport& t : tables) {
        t.written = 0;
    }
}

int exitStatusFor(RunOutcome outcome) {
    // NotRun, Refused and BackupFailed share status 2 with any value outside the enum. The 130 for
    // Stopped is replaced in RunReport::exitStatus by stoppedExitStatus.
    switch (outcome) {
        case RunOutcome::Completed:
        case RunOutcome::WouldProceed:
        case RunOutcome::NothingNew:
        case RunOutcome::Restored:
            return 0;
        case RunOutcome::CompletedWithLosses:
            return 1;
        case RunOutcome::OpenFailed:
            return 3;
        case RunOutcome::Interrupted:
            return 4;
        case RunOutcome::DuplicatesDeclined:
            return 5;
        case RunOutcome::Stopped:
            return 130;
        case RunOutcome::NotRun:
        case RunOutcome::Refused:
        case RunOutcome::BackupFailed:
            break;
    }
    return 2;
}

const char* outcomeName(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::NotRun:
            return "not-run";
        case RunOutcome::Completed:
            return "completed";
        case RunOutcome::CompletedWithLosses:
            return "completed-with-losses";
        case RunOutcome::Refused:
            return "refused";
        case RunOutcome::BackupFailed:
            return "backup-failed";
        case RunOutcome::OpenFailed:
            return "open-failed";
        case RunOutcome::Interrupted:
            return "interrupted";
        case RunOutcome::Stopped:
            return "stopped";
        case RunOutcome::DuplicatesDeclined:
            return "duplicates-declined";
        case RunOutcome::WouldProceed:
            return "would-proceed";
        case RunOutcome::NothingNew:
            return "nothing-new";
        case RunOutcome::Restored:
            return "restored";
    }
    // Reached only for a value outside the enum.
    return "unknown";
}

const char* answerName(DuplicateAnswer answer) {
    switch (answer) {
        case DuplicateAnswer::OnlyNew:
            return "only-new";
        case DuplicateAnswer::All:
            return "all";
        case DuplicateAnswer::Cancel:
            break;
    }
    // Cancel and any value outside the enum both give "cancel".
    return "cancel";
}

const char* programVersion() {
    return DTG_VERSION;
}

bool RunReport::hasLosses() const {
    for (const TableReport& t : tables) {
        if (t.hasLosses()) {
            return true;
        }
    }
    // KSV reads count only when they stopped early or cut a value; values the reading rules
    // changed there are not a loss.
    for (const ReadStats& k : ksv) {
        if (readHasLosses(k)) {
            return true;
        }
    }
    return false;
}

}  // namespace dtg
