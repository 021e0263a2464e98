// One integration, made fresh for each Start: it owns the connections, the KSV write lock,
// the key counters and maps of the run, and fills the run's report. The frame around it (guard,
// folder, backup, messages) belongs to the form.
//
// The KSV write lock is taken first and held until the end: the backup is copied under it, and
// every table is carried inside the one transaction it opens. Either every table is carried, or
// an exception leaves integrate() and the KSV database is exactly as it was before the run.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/Database.h"
#include "reconcile/Reconcilers.h"
#include "run/KsvLock.h"
#include "run/RunReport.h"
#include "run/RunStatus.h"

namespace dtg {

class IntegrationRun {
  public:
    IntegrationRun(RunReport& report, RunStatus& status);

    // Opens the KSV database and takes its write lock ("BEGIN IMMEDIATE;"), waiting up to
    // `busyTimeoutMs` for another program to let go of it (the status publishes the waiting
    // when it starts, and the lock once taken after a wait), then reads once, so that a journal
    // left by a killed run is rolled back first. A database in WAL mode has its log emptied first.
    // Nothing is shown on failure. A stop asked for while it waits ends the waiting (a failure;
    // RunStatus::stopAsked() tells).
    std::optional<LockFailure> lockKsv(const std::u16string& ksvPath, int32_t busyTimeoutMs);

    // Opens the DTG database (two connections; a stop asked for ends their statements at once).
    // On failure answers the message to show: the connection's own error or the missing-file
    // message.
    using FileTest = bool (*)(const std::u16string&);
    std::optional<std::u16string> openDtg(const std::u16string& dtgPath, FileTest fileExists);

    // The first key that this run would give outside 1..2147483647 ("TBL_WORK_INFO.SEQ" or
    // "TBL_GROUP_INFO.G_THREAD"), or nothing when every key fits. Only keys the run gives count:
    // the groups, drivers and cars that reconciliation finds new, every work and fuel row, and
    // the threads of the new groups where they are placed. So it reads the next keys of the KSV
    // database once, for the whole run, and reconciles groups, drivers and cars (only reads); a
    // read that fails there is kept, and integrate() or countRowsToWrite() meets it where the
    // run would have. Throws nothing but std::bad_alloc.
    std::optional<std::u16string> keyOutOfRange();

    // Works of the DTG database, and how many of them (by CAR_NAME, WORK_NAME and REGIST_DATE,
    // under the reading rules) the KSV database already has. The KSV works' identities are kept
    // for onlyNew().
    std::pair<int64_t, int64_t> countDuplicateWorks();
    // Only new works from here on: a DTG work that the KSV database already has (the identity of
    // countDuplicateWorks) is not carried, nor the rows that name it by WORK_SEQ; a fuel row is
    // not carried when a KSV fuel row has the same CAR_NAME, FUEL_DATE, FUEL_TIME, FUEL_AMOUNT and
    // REGIST_DATE. Each is counted as alreadyThere. Everything else is carried as ever, its keys
    // given in order to the rows carried. The KSV tables are read when they are needed; a read
    // that fails stops the run there, with its own error.
    void onlyNew() { leaveOutWhatKsvHas = true; }
    // Only new works, before anything is written: true when a run would write no row at all and
    // would lose nothing (no row left out by reconciliation, no read stopped early); the report
    // then holds the counts of a dry run. It stops looking at the first row a run would write;
    // a read that fails, or a stop, answers false.
    bool nothingToWrite();
    // About how many rows each table holds, for the share of the whole run: the span of its
    // row keys (0 for a table that has none, or no row keys at all).
    std::array<int64_t, kTableCount> estimatedRowCounts();
    // A dry run: what a run would do with each table, without writing. Groups, drivers and cars
    // are read and reconciled as a run does it (reused, notReconciled, and toWrite for the
    // rest); every other table's toWrite is the rows its SELECT gives, and leftOutByRule those
    // its filter leaves out; with onlyNew(), less the rows it would leave out (alreadyThere). A
    // read that fails counts nothing for its table; the run itself would stop there with its
    // own error.
    void countRowsToWrite();

    // The phases: groups, drivers and cars as reconciled (done here unless keyOutOfRange did it),
    // then the ten tables in their order, the commit gate (RunStatus::beforeCommit) and the
    // commit. Throws what stopped them (RunStopped for the user's stop); the destructor then
    // rolls back.
    void integrate();

    // Closes both connections (rolling back an open transaction); answers the messages of closes
    // that SQLite refused, to be shown. After a run that did not commit, a journal that SQLite
    // could not play back (a write failed on a full disk) is rolled back at once, so the KSV
    // file is left as it was.
    std::vector<std::u16string> close();

  private:
    // One next key of the KSV database, read once: the key check counts from it and the run
    // gives it. A query that failed keeps its failure, thrown where the run needs the key.
    struct NextKeyValue {
        int64_t value = 1;
        std::exception_ptr failure;
        // The key; rethrows the query's failure.
        int64_t get() const;
        // The key as the run gives it: past 32 bits only in a run that the key check refuses.
        int32_t take() const { return static_cast<int32_t>(get()); }
    };
    // Groups, drivers and cars read from both databases and reconciled, with the next keys;
    // only reads, done once.
    struct SmallTables {
        NextKeyValue groupSeq, groupThread, driverSeq, carSeq, workSeq, fuelSeq;
        std::optional<GroupReconciler> groups;
        std::optional<DriverCarReconciler> drivers;
        std::optional<DriverCarReconciler> cars;
        std::exception_ptr failure;       // the read that ended the reconciliation, if one did
        std::optional<TableId> failedAt;  // the table it was reading
    };
    void reconcileSmallTables(SmallTables& into);
    // Reads the next keys and reconciles, the first time only; failures stay in `small`.
    SmallTables& reconciled();
    // The reconciled tables, or what ended their reconciliation, thrown at its table.
    SmallTables& reconciledOrThrow();
    // What countRowsToWrite counts, into `counts`; with `firstOnly` it stops at the first row a
    // run would write. True when it found one, or a loss, or a table it could not read.
    bool countRows(RunReport& counts, bool firstOnly);
    // The identities of the works (or fuel rows) the KSV database holds, read once. Throws what
    // the read throws.
    const RowIdentities& ksvIdentities(TableId table);

    RunReport& report;
    RunStatus& status;
    Database dtg;
    Database dtgAhead;  // a second connection to the DTG database, for the read begun ahead
    Database ksv;
    std::optional<Transaction> transaction;
    std::optional<SmallTables> small;
    std::string ksvPath;
    bool committed = false;
    bool leaveOutWhatKsvHas = false;
    std::optional<RowIdentities> ksvWorks;
    std::optional<RowIdentities> ksvFuel;
};

}  // namespace dtg
