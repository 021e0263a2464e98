// What a run did, table by table, so that the user is told the truth: rows read, reused,
// written and not written, values cut to their field width, reads that stopped early, and how
// the run ended. Filled by the run, the readers and the phases; read by the front ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/RowReader.h"
#include "model/Tables.h"

namespace dtg {

// The three KSV tables that are read for reconciliation.
enum class KsvTableId : int { Group, Car, Driver };
inline constexpr std::size_t kKsvTableCount = 3;

// Name of a KSV table that is read, e.g. "TBL_CAR_INFO".
const char* ksvTableName(KsvTableId table);

enum class RunOutcome {
    NotRun,
    Completed,            // every row carried whole
    CompletedWithLosses,  // completed, but some data was not carried whole
    Refused,              // ended before any database was opened (guard, folder, files)
    BackupFailed,         // the backup could not be made; nothing was opened
    OpenFailed,           // a database could not be opened
    Interrupted,          // an exception left the phases part-way; rolled back
    Stopped,              // the user stopped it (中止, Ctrl-C); rolled back
    DuplicatesDeclined,   // works already in the KSV database, and the user chose not to go on
    WouldProceed,         // a dry run found nothing that would stop a run
    NothingNew,           // only new works asked for, and the KSV database had everything
    Restored,             // a restore put a backup's content in place of KSV_DTG.DB
};

// The three answers to the question asked when the KSV database already has some of the works.
enum class DuplicateAnswer {
    OnlyNew,  // 「新しい作業だけ統合」 (the default): what the KSV database has is left out
    All,      // 「すべて統合」: every row, those works a second time included
    Cancel,   // 「キャンセル」: nothing is integrated
};

// The exit status of the console program for an outcome: 0 completed (or a dry run that would
// proceed, nothing new to integrate, or a restore done), 1 completed with losses, 2 refused (also
// a failed backup), 3 the DTG database did not open, 4 interrupted and rolled back, 5 duplicates
// declined, 130 stopped by the user.
int exitStatusFor(RunOutcome outcome);
// "completed", "completed-with-losses", "refused", … as the summary and the run log name it.
const char* outcomeName(RunOutcome outcome);
// "only-new", "all", "cancel", as the summary and the run log name the answer.
const char* answerName(DuplicateAnswer answer);
// The program's version, e.g. "1.0.1".
const char* programVersion();

struct TableReport {
    ReadStats dtg;              // the DTG reader of this table
    int64_t reused = 0;         // groups, drivers, cars matched with a KSV row (not inserted)
    int64_t notReconciled = 0;  // DTG rows that reconciliation left out
    int64_t leftOutByRule = 0;  // rows the table's own rule leaves out (drive files of work -1)
    int64_t toWrite = 0;        // a dry run: the rows a run would write (not reused, not left out)
    // Only new works: rows not carried because the KSV database already has them (a work, a fuel
    // row) or has the work they belong to. No loss.
    int64_t alreadyThere = 0;
    int64_t written = 0;          // INSERTs that succeeded (0 again after a rollback)
    int64_t failed = 0;           // INSERTs that failed
    std::string firstWriteError;  // the error text of the first failed INSERT

    // True when some of the table's data was not carried whole (a failed insert, a row left out
    // by reconciliation, a read that stopped early, a value cut or changed by the reading rules).
    bool hasLosses() const;
};

// True when a read lost data: it stopped early, or cut a value to its field width. (A KSV value
// changed by the reading rules only takes part in matching, and is no loss.)
bool readHasLosses(const ReadStats& stats);

// The room a run needs in the database folder, and what is there.
struct SpaceCheck {
    int64_t needed = 0;           // the backup, the KSV database's growth and the journal
    std::optional<int64_t> free;  // free for this user; nothing when it could not be told
    int64_t backups = 0;          // backups in the folder
    int64_t backupBytes = 0;      // their total size
};

struct RunReport {
    RunOutcome outcome = RunOutcome::NotRun;
    std::array<TableReport, kTableCount> tables{};
    std::array<ReadStats, kKsvTableCount> ksv{};
    std::u16string folder;      // the installation folder, trimmed
    std::u16string backupPath;  // empty until the backup exists
    int64_t backupBytes = 0;    // its size
    std::string backupError;    // why the backup could not be made, for BackupFailed
    // A rolled-back run's backup held the same bytes as the KSV database: it was removed.
    bool backupRemoved = false;
    // Older backups removed after the run by the settings' BACKUPKEEP, by file name.
    std::vector<std::string> backupsRemoved;
    std::optional<SpaceCheck> space;  // checked before the backup
    bool dryRun = false;              // checked only: nothing copied or written
    int64_t dtgWorks = 0;             // works in the DTG database
    int64_t duplicateWorks = 0;       // of those, works the KSV database already has
    std::optional<DuplicateAnswer> duplicateAnswer;  // the answer when there were duplicates
    bool onlyNew = false;  // what the KSV database already has was left out (alreadyThere)
    std::string logError;  // why the run log could not be written, if it could not
    std::optional<TableId> currentTable;  // the table being integrated
    std::string interruptionError;        // why the phases stopped, for Interrupted
    int32_t interruptionCode = 0;         // SQLite's code of that error, when it had one
    bool rolledBack = false;              // the run's changes were undone
    int stoppedExitStatus = 130;          // for Stopped: 130 (Ctrl-C, 中止) or 143 (SIGTERM)
    // A restore: the backup put back (set from its start). Its outcomes are Restored, Refused,
    // BackupFailed (the backup of the current content), Interrupted (rolled back) and Stopped.
    std::u16string restoredFrom;

    TableReport& table(TableId id) { return tables[static_cast<std::size_t>(id)]; }
    const TableReport& table(TableId id) const { return tables[static_cast<std::size_t>(id)]; }
    ReadStats& ksvTable(KsvTableId id) { return ksv[static_cast<std::size_t>(id)]; }
    const ReadStats& ksvTable(KsvTableId id) const { return ksv[static_cast<std::size_t>(id)]; }

    // True when some data was not carried whole (a failed insert, a read that stopped early, a
    // value cut or changed by the reading rules, a row left out by reconciliation).
    bool hasLosses() const;
    // After a rollback: nothing stayed written. What was read, reused and left out stays.
    void markRolledBack();
    // The console program's exit status for this run (exitStatusFor, and for a stopped run the
    // status of what stopped it).
    int exitStatus() const {
        return outcome == RunOutcome::Stopped ? stoppedExitStatus : exitStatusFor(outcome);
    }
};

}  // namespace dtg
