/*
 * Builds the texts the user reads at the end of a run or restore, or when one cannot start:
 * completion, stop, interruption, lock or connection failure, backup failure, lack of space, a
 * missing file, a wrong folder and duplicates. Each message starts from a heading constant in msg
 * and gets further lines through appendLine, joined by CRLF. Cause-and-action advice comes from
 * adviceFor by SQLite result code, and some callers replace it for their own case. Error texts
 * pass through plainErrorText, which drops SqliteException's name-and-code prefix. The backup's
 * fate is told by one shared rule: not kept, or kept by name.
 */
#include "run/RunMessages.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "db/Messages.h"
#include "model/Text.h"
#include "run/RunStatus.h"

namespace dtg {

namespace {

// Lines are joined with CRLF, and only between lines, so no message starts or ends with a break.
constexpr char16_t kNewLine[] = u"\r\n";

// SQLite's primary result codes that the messages tell apart.

std::u16string countText(int64_t count) {
    // Plain digits with no grouping, so 12345 gives "12345"; only the problem counts inside a
    // table's line use it, while totals go through groupedNumber.
    return fromUtf8(std::to_string(count));
}

void appendLine(std::u16string& text, std::u16string_view line) {
    // The first line gets no separator: adding "b" to "" gives "b", and adding it to "a" gives
    // "a\r\nb".
    if (!text.empty()) {
        text += kNewLine;
    }
    text += line;
}

// The file name of a path: what follows its last '/' or '\' (a backup path comes from either
// system).
std::u16string fileNameOf(std::u16string_view path) {
    // Both separators count, so "C:\x\y.db" and "x/y.db" both give "y.db"; a path with neither is
    // returned whole.
    const std::size_t slash = path.find_last_of(u"/\\");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Adds one problem to a table's line ("NAME：first、second"), with its detail in brackets.
void appendProblem(std::u16string& line, const std::u16string& problem,
                   const std::string& detail = {}) {
    // Needs a non-empty line; every caller starts it with the table's name and kLineNameEnd. When
    // the line still ends with that mark, this is its first problem and takes no separator.
    if (line.back() != msg::kLineNameEnd[0]) {
        line += msg::kProblemSeparator;
    }
    line += problem;
    if (!detail.empty()) {
        // The detail is UTF-8 (SQLite's words or a stop reason) and is converted before it goes in
        // the brackets.
        line += msg::kDetailOpen + fromUtf8(detail) + msg::kDetailClose;
    }
}

// countChanges is false for the KSV reads, so for them only an early stop and cut values are
// reported, never changed values.
void appendReadProblems(std::u16string& line, const ReadStats& stats, bool countChanges) {
    if (stats.stoppedEarly) {
        appendProblem(line,
                      msg::kReadStoppedBefore + countText(stats.rowsRead) + msg::kReadStoppedAfter,
                      stats.stopReason);
    }
    if (stats.valuesCut > 0) {
        appendProblem(line, countText(stats.valuesCut) + msg::kValuesCut);
    }
    if (stats.valuesChanged > 0 && countChanges) {
        appendProblem(line, countText(stats.valuesChanged) + msg::kValuesChanged);
    }
}

// "一部のデータを統合できませんでした。" and one line per table that was not carried whole.
void appendLosses(std::u16string& text, const RunReport& report) {
    // The heading goes in before any table line; completionMessage calls this only when the report
    // has losses.
    appendLine(text, msg::kSomeNotIntegrated);
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableReport& t = report.tables[i];
        if (!t.hasLosses()) {
            continue;
        }
        // A line is only built for a table with losses, and its problems follow in a fixed order:
        // failed writes, unreconciled rows, then read problems.
        std::u16string line = fromUtf8(tableName(static_cast<TableId>(i))) + msg::kLineNameEnd;
        if (t.failed > 0) {
            appendProblem(line, countText(t.failed) + msg::kWritesFailed, t.firstWriteError);
        }
        if (t.notReconciled > 0) {
            appendProblem(line, countText(t.notReconciled) + msg::kNotReconciled);
        }
        appendReadProblems(line, t.dtg, true);
        appendLine(text, line);
    }
    for (std::size_t i = 0; i < kKsvTableCount; ++i) {
        if (!readHasLosses(report.ksv[i])) {
            continue;
        }
        // The KSV reads get their own prefix so their lines read apart from the lines of the
        // tables carried above.
        std::u16string line = msg::kKsvLinePrefix +
                              fromUtf8(ksvTableName(static_cast<KsvTableId>(i))) +
                              msg::kLineNameEnd;
        appendReadProblems(line, report.ksv[i], false);
        appendLine(text, line);
    }
}

// Cause and action of the advice for `code`, each on its own line.
void appendAdvice(std::u16string& text, const Advice& advice) {
    appendLine(text, advice.cause);
    appendLine(text, advice.action);
}

void appendError(std::u16string& text, const std::string& error) {
    // An error whose text is empty after its prefix is dropped adds no line at all: "SQLITE_X[1]:
    // " gives nothing.
    const std::string plain = plainErrorText(error);
    if (!plain.empty()) {
        appendLine(text, msg::kErrorLabel + fromUtf8(plain));
    }
}

bool isPermissionCode(int32_t code) {
    // The same three codes that adviceFor maps to the no-permission advice.
    return code == kSqlitePerm || code == kSqliteReadOnly || code == kSqliteAuth;
}

// The backup's line after a run or a restore that changed nothing: not kept (it held the same
// bytes as KSV_DTG.DB, see removeUnchangedBackup), or kept, by name.
void appendBackupKept(std::u16string& text, const RunReport& report) {
    // A removed backup wins over its path: the path is only named when the file is still there.
    if (report.backupRemoved) {
        appendLine(text, msg::kBackupNotKept);
    } else if (!report.backupPath.empty()) {
        appendLine(text,
                   msg::kBackupKeptBefore + fileNameOf(report.backupPath) + msg::kBackupKeptAfter);
    }
}

}  // namespace

// Strips the prefix only when the name before '[' is all capitals or underscores. "SQLITE_BUSY[5]:
// database is locked" gives "database is locked". "[5]: x" (open at 0), "Busy[5]: x" (lower case)
// and a text without "]: " are kept whole. The first "]: " is the one used.
std::string plainErrorText(const std::string& error) {
    // "NAME[code]: words", as SqliteException formats it; anything else is kept whole.
    const std::size_t open = error.find('[');
    const std::size_t close = error.find("]: ");
    if (open == std::string::npos || close == std::string::npos || open == 0 || close < open) {
        return error;
    }
    for (std::size_t i = 0; i < open; ++i) {
        const char c = error[i];
        if (!((c >= 'A' && c <= 'Z') || c == '_')) {
            return error;
        }
    }
    return error.substr(close + 3);
}

std::u16string completionMessage(const RunReport& report, const std::u16string& logPath) {
    std::u16string text = msg::kCompleted;
    if (report.hasLosses()) {
        appendLosses(text, report);
    }
    // The total sums the rows written in every table, while the line before it names only the
    // works and locations.
    int64_t total = 0;
    for (const TableReport& t : report.tables) {
        total += t.written;
    }
    appendLine(text, msg::kWrittenWorks + groupedNumber(report.table(TableId::Work).written) +
                         msg::kWrittenWorksUnit +
                         groupedNumber(report.table(TableId::Location).written) +
                         msg::kWrittenRowsEnd);
    appendLine(text, msg::kWrittenTotal + groupedNumber(total) + msg::kWrittenTotalEnd);
    // Only works left out because the KSV database already had them get a line, and only when
    // there is at least one.
    if (const int64_t works = report.table(TableId::Work).alreadyThere; works > 0) {
        appendLine(text, msg::kLeftOutWorksBefore + groupedNumber(works) + msg::kLeftOutWorksAfter);
    }
    if (!report.backupPath.empty()) {
        // Only the file name here; interruptionMessage shows the backup's whole path.
        appendLine(text, msg::kBackupLabel + fileNameOf(report.backupPath));
    }
    if (!logPath.empty()) {
        appendLine(text, msg::kRunLogLabel + logPath);
    }
    return text;
}

std::u16string nothingNewMessage() {
    std::u16string text = msg::kNothingNew;
    appendLine(text, msg::kKsvUnchanged);
    return text;
}

std::u16string stoppedMessage(const RunReport& report) {
    std::u16string text = msg::kStopped;
    appendBackupKept(text, report);
    return text;
}

// Codes not listed give nothing, and each caller supplies its own fallback line.
std::optional<Advice> adviceFor(int32_t code) {
    switch (code) {
        case kSqliteFull:
            return Advice{msg::kCauseDiskFull, msg::kAdviceDiskFull};
        case kSqliteBusy:
        case kSqliteLocked:
            return Advice{msg::kCauseInUse, msg::kAdviceInUse};
        case kSqlitePerm:
        case kSqliteReadOnly:
        case kSqliteAuth:
            return Advice{msg::kCauseNoPermission, msg::kAdviceNoPermission};
        case kSqliteIoErr:
            return Advice{msg::kCauseDiskError, msg::kAdviceDiskError};
        case kSqliteNoMemory:
            return Advice{msg::kCauseNoMemory, msg::kAdviceNoMemory};
        case kSqliteCorrupt:
        case kSqliteNotADb:
            return Advice{msg::kCauseNotADatabase, msg::kAdviceNotADatabase};
        default:
            return std::nullopt;
    }
}

std::u16string interruptionMessage(const RunReport& report) {
    std::u16string text = msg::kInterrupted;
    appendLine(text, msg::kKsvUnchanged);
    if (report.currentTable) {
        appendLine(text, msg::kTableBeingIntegrated + fromUtf8(tableName(*report.currentTable)));
    }
    // Damage is only looked at for the table the run was in; with no current table the general
    // error branch follows.
    const ReadStats* damaged =
        report.currentTable ? &report.table(*report.currentTable).dtg : nullptr;
    // This branch returns early and takes the place of the error line and the code's advice. The
    // table's size is read plus missing rows: 900 read and 100 missing give 1,000 and 100.
    if (damaged != nullptr && damaged->rowsMissing > 0) {
        // The DTG file lost rows: said plainly, with the table's rows and SQLite's words, and
        // the one thing to do last, after the backup.
        const std::u16string table = fromUtf8(tableName(*report.currentTable));
        appendLine(text, msg::kCauseDtgDamaged);
        appendLine(text, table + msg::kDamagedRowsOf +
                             groupedNumber(damaged->rowsRead + damaged->rowsMissing) +
                             msg::kDamagedRowsAmong + groupedNumber(damaged->rowsMissing) +
                             msg::kDamagedRowsEnd);
        if (!damaged->damage.empty()) {
            appendLine(text, msg::kErrorLabel + fromUtf8(damaged->damage));
        }
        if (report.backupRemoved) {
            appendLine(text, msg::kBackupNotKept);
        } else if (!report.backupPath.empty()) {
            // The whole path, unlike completionMessage, so the user can find the backup before
            // acting on the damage advice.
            appendLine(text, msg::kBackupLabel + report.backupPath);
        }
        appendLine(text, msg::kAdviceDtgDamaged);
        return text;
    }
    // The interruption's error is shown as it stands here, not shortened by plainErrorText.
    appendLine(text, msg::kErrorLabel + fromUtf8(report.interruptionError));
    if (const std::optional<Advice> advice = adviceFor(report.interruptionCode)) {
        appendAdvice(text, *advice);
    }
    if (report.backupRemoved) {
        appendLine(text, msg::kBackupNotKept);
    } else if (!report.backupPath.empty()) {
        appendLine(text, msg::kBackupLabel + report.backupPath);
    }
    return text;
}

std::u16string megabytes(int64_t bytes) {
    // Decimal megabytes, rounded up and never below zero: 1 byte gives 1, 1,000,000 gives 1,
    // 1,000,001 gives 2, and -5 gives 0.
    constexpr int64_t kMegabyte = 1000000;
    return groupedNumber((std::max<int64_t>(bytes, 0) + kMegabyte - 1) / kMegabyte) +
           msg::kMegabytes;
}

std::u16string spaceShortMessage(const SpaceCheck& space) {
    std::u16string text = msg::kSpaceShort;
    appendLine(text, msg::kSpaceNeeded + megabytes(space.needed));
    // Free space that could not be measured is shown as 0.
    appendLine(text, msg::kSpaceFree + megabytes(space.free.value_or(0)));
    // The backups' count and size only appear when some backups exist, ahead of the advice to move
    // them.
    if (space.backups > 0) {
        appendLine(text, msg::kSpaceBackups + groupedNumber(space.backups) +
                             msg::kSpaceBackupsCount + megabytes(space.backupBytes));
    }
    appendLine(text, msg::kAdviceMoveBackups);
    return text;
}

std::u16string missingFileMessage(DatabaseFile file, const std::u16string& folder,
                                  const std::u16string& path) {
    std::u16string text = file == DatabaseFile::Dtg ? msg::kDtgMissing : msg::kKsvMissing;
    appendLine(text, path);
    std::u16string_view name = folder;
    // Trailing separators are stripped first, so a folder picked as "...\name\" still gives its
    // last name.
    while (!name.empty() && (name.back() == u'/' || name.back() == u'\\')) {
        name.remove_suffix(1);
    }
    // Compared without ASCII case. When the folder picked is the database folder itself, the hint
    // asks for its parent rather than just a parent folder.
    const bool isDatabaseFolder =
        equalsIgnoringAsciiCase(toUtf8(fileNameOf(name)), "quilm_sqlite_db");
    appendLine(text, isDatabaseFolder ? msg::kPickParentNotItself : msg::kPickParentFolder);
    return text;
}

std::u16string folderWrongMessage(const std::optional<std::u16string>& settingsFolder) {
    std::u16string text = msg::kFolderWrong;
    if (settingsFolder) {
        // Control characters are trimmed, and a folder that is blank after trimming is told as
        // none. With no settings value at all, no settings line is added.
        const std::u16string folder = trimControl(*settingsFolder);
        appendLine(text, folder.empty() ? std::u16string(msg::kSettingsFolderNone)
                                        : msg::kSettingsFolderLabel + folder);
    }
    appendLine(text, msg::kReselectFolder);
    return text;
}

std::u16string lockFailedMessage(int32_t code, const std::string& error, bool restore) {
    std::u16string text = restore ? msg::kRestoreFailed : msg::kBackupFailed;
    Advice advice{msg::kKsvNotOpened, msg::kAdviceCheckFile};
    // Busy and locked are tested before adviceFor, which would give the general in-use cause
    // rather than the lock timeout's.
    if (code == kSqliteBusy || code == kSqliteLocked) {
        // The wait for the lock ran out: the other program kept the file the whole time.
        advice = Advice{restore ? msg::kCauseLockTimeoutRestore : msg::kCauseLockTimeout,
                        msg::kAdviceInUse};
    } else if (code == kSqliteCantOpen) {
        // Most often a folder the user may not write to (SQLite needs it for its journal).
        advice = Advice{msg::kCauseNoPermission, msg::kAdviceNoPermission};
    } else if (const std::optional<Advice> known = adviceFor(code)) {
        advice = *known;
    }
    // Order: cause, that the KSV database is unchanged, the error, then the action.
    appendLine(text, advice.cause);
    appendLine(text, msg::kKsvUnchanged);
    appendError(text, error);
    appendLine(text, advice.action);
    return text;
}

std::u16string connectionFailedMessage(DatabaseFile file, bool opening, int32_t code,
                                       const std::string& error) {
    const bool dtg = file == DatabaseFile::Dtg;
    std::u16string text = opening ? (dtg ? msg::kDtgNotOpened : msg::kKsvNotOpened)
                                  : (dtg ? msg::kDtgNotClosed : msg::kKsvNotClosed);
    appendError(text, error);
    std::optional<Advice> advice = adviceFor(code);
    // Overrides adviceFor, and also covers CANTOPEN, which adviceFor leaves without advice.
    if (dtg && (isPermissionCode(code) || code == kSqliteCantOpen)) {
        // The DTG database is only read: what it lacks is the right to read it.
        advice = Advice{msg::kCauseNoReadPermission, msg::kAdviceNoReadPermission};
    }
    if (advice) {
        appendAdvice(text, *advice);
    } else {
        // With no advice for the code, only the general advice follows the error.
        appendLine(text, msg::kAdviceCheckFile);
    }
    return text;
}

std::u16string keysExhaustedMessage(const std::u16string& key) {
    std::u16string text = msg::kKeysExhausted;
    appendLine(text, msg::kKeyLabel + key);
    return text;
}

std::u16string duplicatesFound(int64_t dtgWorks, int64_t duplicateWorks) {
    return msg::kDuplicatesBefore + groupedNumber(dtgWorks) + msg::kDuplicatesOf +
           groupedNumber(duplicateWorks) + msg::kDuplicatesFound;
}

std::u16string duplicatesQuestion(int64_t dtgWorks, int64_t duplicateWorks) {
    std::u16string text = duplicatesFound(dtgWorks, duplicateWorks);
    appendLine(text, msg::kDuplicatesAsk);
    appendLine(text, msg::kDuplicatesChoice);
    return text;
}

std::u16string backupFailedMessage(const BackupFailure& failure) {
    std::u16string text = msg::kBackupFailed;
    const bool readingOriginal = failure.step == BackupStep::ReadOriginal;
    const char16_t* cause = msg::kBackupOther;
    const char16_t* action = msg::kAdviceCheckFile;
    // The step sets the cause and action first; any kind but Other then replaces both. WriteCopy
    // with DiskFull gives the disk-full cause and advice, and ReadOriginal with NoPermission gives
    // the KSV read-permission pair.
    switch (failure.step) {
        case BackupStep::ReadOriginal:
            cause = msg::kBackupNotRead;
            break;
        case BackupStep::CreateCopy:
            cause = msg::kBackupNotCreated;
            action = msg::kAdviceDiskError;
            break;
        case BackupStep::WriteCopy:
            cause = msg::kBackupNotWritten;
            action = msg::kAdviceDiskError;
            break;
        case BackupStep::NameCopy:
            cause = msg::kBackupNotNamed;
            action = msg::kAdviceDiskError;
            break;
        case BackupStep::Other:
            break;
    }
    switch (failure.kind) {
        case FileErrorKind::NoPermission:
            cause = readingOriginal ? msg::kCauseNoKsvReadPermission : msg::kBackupNoPermission;
            action = readingOriginal ? msg::kAdviceNoReadPermission : msg::kAdviceFolderPermission;
            break;
        case FileErrorKind::DiskFull:
            cause = msg::kCauseDiskFull;
            action = msg::kAdviceDiskFull;
            break;
        case FileErrorKind::InUse:
            cause = msg::kCauseInUse;
            action = msg::kAdviceInUse;
            break;
        case FileErrorKind::Other:
            break;
    }
    appendLine(text, cause);
    if (!failure.systemText.empty()) {
        appendLine(text, msg::kErrorLabel + failure.systemText);
    }
    // The folder is only named for the steps that make or write the copy, not when the KSV file
    // itself could not be read.
    if (!failure.folder.empty() && !readingOriginal) {
        appendLine(text, msg::kFolderLabelShort + failure.folder);
    }
    appendLine(text, msg::kKsvUnchanged);
    appendLine(text, action);
    return text;
}

std::u16string restoredMessage(const RunReport& report, const std::u16string& logPath) {
    std::u16string text = msg::kRestored;
    // Both backups are named by file name only: the one put back, and the one that holds the
    // former content.
    appendLine(text, msg::kRestoredFrom + fileNameOf(report.restoredFrom));
    if (!report.backupPath.empty()) {
        appendLine(text, msg::kRestoreUndoBackup + fileNameOf(report.backupPath));
    }
    if (!logPath.empty()) {
        appendLine(text, msg::kRunLogLabel + logPath);
    }
    return text;
}

std::u16string restoreStoppedMessage(const RunReport& report) {
    std::u16string text = msg::kRestoreStopped;
    appendBackupKept(text, report);
    return text;
}

std::u16string restoreFailedMessage(const RunReport& report, bool mismatch) {
    std::u16string text = msg::kRestoreFailed;
    // A failed row-count check has no SQLite error, so it gets no error line and no code advice;
    // it ends with the advice to pick another backup.
    if (mismatch) {
        appendLine(text, msg::kRestoreCheckFailed);
    }
    appendLine(text, msg::kKsvUnchanged);
    if (!mismatch) {
        appendError(text, report.interruptionError);
    }
    appendBackupKept(text, report);
    // With no mismatch, advice follows the interruption's code, and the check-the-file advice
    // covers codes adviceFor does not know.
    const std::optional<Advice> advice =
        mismatch ? std::nullopt : adviceFor(report.interruptionCode);
    if (advice) {
        appendAdvice(text, *advice);
    } else {
        appendLine(text, mismatch ? msg::kAdvicePickOtherBackup : msg::kAdviceCheckFile);
    }
    return text;
}

std::u16string restoreSourceMessage(RestoreSourceFault fault, const std::u16string& path,
                                    const std::string& error) {
    std::u16string text = msg::kRestoreFailed;
    const char16_t* action = msg::kAdvicePickOtherBackup;
    // Each fault adds one cause line; only Unreadable changes the closing action, to read
    // permission.
    switch (fault) {
        case RestoreSourceFault::Missing:
            appendLine(text, msg::kRestoreSourceMissing);
            break;
        case RestoreSourceFault::IsKsv:
            appendLine(text, msg::kRestoreSourceIsKsv);
            break;
        case RestoreSourceFault::Unreadable:
            appendLine(text, msg::kRestoreSourceUnreadable);
            action = msg::kAdviceNoReadPermission;
            break;
        case RestoreSourceFault::Damaged:
            appendLine(text, msg::kRestoreSourceDamaged);
            break;
        case RestoreSourceFault::Foreign:
            appendLine(text, msg::kRestoreSourceForeign);
            break;
    }
    // The path is shown whole here, not shortened to its file name.
    appendLine(text, msg::kFileLabel + path);
    appendError(text, error);
    appendLine(text, msg::kKsvUnchanged);
    appendLine(text, action);
    return text;
}

}  // namespace dtg
