#include "run/RunReport.h"

#include <string>

#include "model/Text.h"
#include "run/Messages.h"
#include "run/RunMessages.h"

namespace dtg {

const char* ksvTableName(KsvTableId table) {
    static constexpr const char* kNames[kKsvTableCount] = {"TBL_GROUP_INFO", "TBL_CAR_INFO",
                                                           "TBL_DRIVER_INFO"};
    return kNames[static_cast<std::size_t>(table)];
}

namespace {

bool readLost(const ReadStats& stats) {
    return stats.stoppedEarly || stats.valuesCut > 0;
}

// A DTG value changed by the reading rules does not arrive as it was; a KSV value so read only
// takes part in matching.
bool tableLost(const TableReport& table) {
    return table.failed > 0 || table.notReconciled > 0 || readLost(table.dtg) ||
           table.dtg.valuesChanged > 0;
}

std::u16string countText(int64_t count) {
    return fromUtf8(std::to_string(count));
}

// Adds one problem to a table's line ("NAME：first、second"), with its detail in brackets.
void appendProblem(std::u16string& line, const std::u16string& problem,
                   const std::string& detail = {}) {
    if (line.back() != msg::kLineNameEnd[0]) {
        line += msg::kProblemSeparator;
    }
    line += problem;
    if (!detail.empty()) {
        line += msg::kDetailOpen + fromUtf8(detail) + msg::kDetailClose;
    }
}

void appendReadProblems(std::u16string& line, const ReadStats& stats, bool countChanges) {
    if (stats.stoppedEarly) {
        appendProblem(line, msg::kReadStoppedBefore + countText(stats.rowsRead) + msg::kReadStoppedAfter,
                      stats.stopReason);
    }
    if (stats.valuesCut > 0) {
        appendProblem(line, countText(stats.valuesCut) + msg::kValuesCut);
    }
    if (stats.valuesChanged > 0 && countChanges) {
        appendProblem(line, countText(stats.valuesChanged) + msg::kValuesChanged);
    }
}

}  // namespace

void RunReport::markRolledBack() {
    rolledBack = true;
    for (TableReport& t : tables) {
        t.written = 0;
    }
}

int exitStatusFor(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Completed:
        case RunOutcome::WouldProceed:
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
    }
    return "unknown";
}

const char* programVersion() {
    return DTG_VERSION;
}

bool RunReport::hasLosses() const {
    for (const TableReport& t : tables) {
        if (tableLost(t)) {
            return true;
        }
    }
    for (const ReadStats& k : ksv) {
        if (readLost(k)) {
            return true;
        }
    }
    return false;
}

std::u16string completionMessage(const RunReport& report) {
    std::u16string text = msg::kCompleted;
    if (!report.hasLosses()) {
        return text;
    }
    text += u"\r\n";
    text += msg::kSomeNotIntegrated;
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        if (!tableLost(t)) {
            continue;
        }
        std::u16string line = fromUtf8(tableName(static_cast<TableId>(i))) + msg::kLineNameEnd;
        if (t.failed > 0) {
            appendProblem(line, countText(t.failed) + msg::kWritesFailed,
                          t.firstWriteError);
        }
        if (t.notReconciled > 0) {
            appendProblem(line, countText(t.notReconciled) + msg::kNotReconciled);
        }
        appendReadProblems(line, t.dtg, true);
        text += u"\r\n" + line;
    }
    for (std::size_t i = 0; i < kKsvTableCount; ++i) {
        if (!readLost(report.ksv[i])) {
            continue;
        }
        std::u16string line = msg::kKsvLinePrefix + fromUtf8(ksvTableName(static_cast<KsvTableId>(i))) + msg::kLineNameEnd;
        appendReadProblems(line, report.ksv[i], false);
        text += u"\r\n" + line;
    }
    return text;
}

const char16_t* adviceFor(int32_t code) {
    switch (code) {
        case 13:  // SQLITE_FULL
            return msg::kAdviceDiskFull;
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return msg::kAdviceInUse;
        case 3:   // SQLITE_PERM
        case 8:   // SQLITE_READONLY
        case 23:  // SQLITE_AUTH
            return msg::kAdviceNoPermission;
        case 10:  // SQLITE_IOERR
            return msg::kAdviceDiskError;
        case kSqliteNoMemory:
            return msg::kAdviceNoMemory;
        case 11:  // SQLITE_CORRUPT
        case 26:  // SQLITE_NOTADB
            return msg::kAdviceNotADatabase;
        default:
            return nullptr;
    }
}

const char16_t* lockFailureReason(int32_t code) {
    if (code == 14) {  // SQLITE_CANTOPEN: most often a folder the user may not write to
        return msg::kAdviceNoPermission;
    }
    const char16_t* advice = adviceFor(code);
    return advice != nullptr ? advice : msg::kAdviceCannotOpen;
}

std::u16string interruptionMessage(const RunReport& report) {
    std::u16string text = msg::kInterrupted;
    text += u"\r\n";
    text += msg::kKsvUnchanged;
    if (report.currentTable) {
        text += u"\r\n" + (msg::kTableBeingIntegrated + fromUtf8(tableName(*report.currentTable)));
    }
    text += u"\r\n" + (msg::kErrorLabel + fromUtf8(report.interruptionError));
    if (const char16_t* advice = adviceFor(report.interruptionCode)) {
        text += u"\r\n";
        text += advice;
    }
    if (!report.backupPath.empty()) {
        text += u"\r\n" + (msg::kBackupLabel + report.backupPath);
    }
    return text;
}

}  // namespace dtg
