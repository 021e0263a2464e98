// The messages that are built rather than fixed: how a run ended (completed, stopped,
// interrupted) and every refusal that carries details (a missing file, the folder, the lock, the
// backup, a database that did not open). Each is a pure function of what it is given: nothing
// here touches a file or the screen. Lines are separated by "\r\n"; a refusal the user can mend
// ends with one line saying what to do. The texts themselves are in db/Messages.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/Database.h"
#include "run/RunReport.h"

namespace dtg {

// "データの統合が完了しました。"; when data was lost "一部のデータを統合できませんでした。" and one
// line per affected table; then the rows written ("作業 24件、位置情報
// 1,000,000行を書き込みました。" and the total over every table), the works left out because the
// KSV database had them (only new works), the backup's file name and, when `logPath` is not
// empty, where the run log is.
std::u16string completionMessage(const RunReport& report, const std::u16string& logPath);
// Only new works, and nothing new: that there was nothing to integrate, that the KSV database
// has it all, and "KSV_DTG.DBは変更されていません。".
std::u16string nothingNewMessage();
// "データの統合を中止しました。", "KSV_DTG.DBは変更されていません。", and when a backup was made,
// that it stays, by its file name (or that none was kept, where it was removed as equal).
std::u16string stoppedMessage(const RunReport& report);
// "データの統合が中断されました。", "KSV_DTG.DBは変更されていません。", the table being
// integrated, the error, why and what to do (when known), and the backup path (or that none was
// kept). When the DTG table gave fewer rows than it counts (ReadStats::rowsMissing): that
// QUILM_DTG.DB is damaged, the table's rows and those missing, SQLite's words on the damage, the
// backup path (or that none was kept), and last the advice to have the file checked or recovered.
std::u16string interruptionMessage(const RunReport& report);

// A size for the user: megabytes of 1,000,000 bytes, rounded up, grouped by thousands ("1,596 MB").
std::u16string megabytes(int64_t bytes);
// The folder has less room than the run needs (RunReport::space): that the run cannot start, the
// room needed and free, the backups in the folder and their total size, and that moving old
// backups elsewhere makes room.
std::u16string spaceShortMessage(const SpaceCheck& space);

// Why a failure with SQLite's (primary) `code` happened and what to do about it, each one line.
struct Advice {
    const char16_t* cause;
    const char16_t* action;
};
// The advice for `code`: free disk space, close the other program, ask for permission, …;
// nothing when there is nothing to say.
std::optional<Advice> adviceFor(int32_t code);

// The database files, as the messages name them.
enum class DatabaseFile { Dtg, Ksv };

// "QUILM_DTG.DBは存在しません。" (or KSV_DTG.DB), the `path` looked for, and the advice to pick the
// folder that holds quilm_sqlite_db (or, when `folder` is quilm_sqlite_db itself, the one above).
std::u16string missingFileMessage(DatabaseFile file, const std::u16string& folder,
                                  const std::u16string& path);
// "指定されたフォルダが間違っています。", the folder the settings file gave (`settingsFolder`,
// trimmed; empty: that it gave none; nothing: the folder did not come from the settings, so no
// such line), and the advice to choose the installation folder again.
std::u16string folderWrongMessage(const std::optional<std::u16string>& settingsFolder);
// The KSV database could not be locked for the run (IntegrationRun::lockKsv failed with SQLite's
// `code` and `error`): "KSV_DTG.DBのバックアップを作成できませんでした。", why in plain words (for
// SQLITE_BUSY: another program kept the file past the wait), that nothing was changed, SQLite's
// own words, and what to do. For a restore (`restore`) the first line is
// "バックアップから戻せませんでした。" and the wait ran out for the restore.
std::u16string lockFailedMessage(int32_t code, const std::string& error, bool restore = false);
// A database that did not open (`opening`) or close, with SQLite's `code` and `error`: the file,
// SQLite's own words, and the cause and what to do when known.
std::u16string connectionFailedMessage(DatabaseFile file, bool opening, int32_t code,
                                       const std::string& error);
// A key would pass 2147483647: the refusal and the key column (e.g. "TBL_WORK_INFO.SEQ").
std::u16string keysExhaustedMessage(const std::u16string& key);
// "QUILM_DTG.DBの作業 N件のうち M件は、すでにKSV_DTG.DBにあります。" and, on their own lines,
// "統合すると重複します。続けますか？" and what 「新しい作業だけ統合」 does; the counts grouped by
// thousands.
std::u16string duplicatesQuestion(int64_t dtgWorks, int64_t duplicateWorks);
// Its first line alone, a statement: where nobody can answer (the console program).
std::u16string duplicatesFound(int64_t dtgWorks, int64_t duplicateWorks);

// The step of the backup copy that failed.
enum class BackupStep {
    ReadOriginal,  // KSV_DTG.DB could not be opened or read
    CreateCopy,    // the copy could not be created in the database folder
    WriteCopy,     // the copy could not be written or flushed to the disk
    NameCopy,      // the finished copy could not be given its name
    Other,         // anything else (an exception)
};
// What the system's error means for the user (errno or GetLastError(), sorted by the shell).
enum class FileErrorKind { Other, NoPermission, DiskFull, InUse };

// Why a backup failed, in terms a message can use; filled by the backup (shell/Backup.cpp).
struct BackupFailure {
    BackupStep step = BackupStep::Other;
    FileErrorKind kind = FileErrorKind::Other;
    std::u16string systemText;  // the system's own words for the error, or empty
    std::u16string folder;      // the folder the backup was written to, or empty
};
// "KSV_DTG.DBのバックアップを作成できませんでした。", the failure in plain words, the system's
// own words, the folder, that KSV_DTG.DB was not changed, and what to do (for a folder the user
// may not write: ask for the permission, or run as a user who has it).
std::u16string backupFailedMessage(const BackupFailure& failure);

// ---- a restore (the backup put back is report.restoredFrom, the backup of the former content
// report.backupPath)
// "バックアップから戻しました。", the backup put back and the backup of the former content by
// their file names, and, when `logPath` is not empty, where the run log is.
std::u16string restoredMessage(const RunReport& report, const std::u16string& logPath);
// "バックアップから戻す処理を中止しました。", that KSV_DTG.DB was not changed, and when a backup of
// it was made, that it stays.
std::u16string restoreStoppedMessage(const RunReport& report);
// "バックアップから戻せませんでした。", that KSV_DTG.DB was not changed, SQLite's words
// (report.interruptionError), the backup of the former content, and the cause and what to do.
// With `mismatch`, the copy did not match the backup and the former content was put back.
std::u16string restoreFailedMessage(const RunReport& report, bool mismatch);
// Why the file at `path` cannot be put back (see SourceProblem in run/RestoreRun.h): the first
// line, the cause, the file, SQLite's words (`error`), that nothing changed, and what to do.
enum class RestoreSourceFault { Missing, IsKsv, Unreadable, Damaged, Foreign };
std::u16string restoreSourceMessage(RestoreSourceFault fault, const std::u16string& path,
                                    const std::string& error);
// `error` without the "SQLITE_BUSY[5]: " that a SqliteException puts before SQLite's own words.
std::string plainErrorText(const std::string& error);

}  // namespace dtg
