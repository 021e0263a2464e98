// The table pipeline: how one table's rows reach the KSV database. Streamed tables go from the
// DTG database, read in their order (see TableCursor), straight into one prepared INSERT on the
// KSV database, row by row, nothing held in memory but a few batches in flight; queued tables
// (groups, drivers, cars) are written from their reconciliation queue. Both count what they carried
// into the table's report and publish its progress through the run's status: the table's rows
// when it starts (for a streamed table, after its keys were sorted), the rows carried, its end.
//
// Rows left out because the KSV database already has them (see RowKeys) are counted as
// alreadyThere and move the progress as carried rows do.
//
// A row whose INSERT fails for a reason of its own is counted and the table goes on; any other
// failure, and a stop the user asked for (RunStopped), ends it. A SELECT that cannot be prepared or
// stepped throws (see rethrowReadFailure); the caller's transaction then rolls back.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "db/Database.h"
#include "model/RowReader.h"
#include "model/Tables.h"
#include "reconcile/Reconcilers.h"
#include "run/RunReport.h"
#include "run/RunStatus.h"

namespace dtg {

// The keys a streamed row needs: its own new SEQ (given the DTG SEQ; called once per row
// carried) and the KSV key of the work it names. A row that names a work left out
// (WorkKeys::kLeftOut) is left out with it.
struct RowKeys {
    std::function<int32_t(int32_t)> newKey = nullptr;
    const WorkKeys* works = nullptr;
    // Only new works: a row whose identity the KSV database already has is left out and takes no
    // key; `leftOut` is then told its DTG SEQ. The identity's columns must be written by the
    // table's INSERT. Null: every row is carried.
    const RowIdentities* alreadyThere = nullptr;
    std::function<void(int32_t)> leftOut = nullptr;
};

void streamTable(Database& dtg, Database& ksv, const TableSpec& table, const RowKeys& keys,
                 TableReport& report, RunStatus& status);

// A table's read begun ahead of its turn, on a connection and a thread of its own: its keys are
// sorted and its first row read while earlier tables stream, so that its turn does not begin
// with a wait for the sort. Nothing else may use `dtg` while this lives; `table` must outlive it.
class ReadAhead {
  public:
    ReadAhead(Database& dtg, const TableSpec& table);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    // Interrupts a sort still running and waits for its thread. Never throws.
    ~ReadAhead();

    Database& database() const { return connection; }
    const TableSpec& table() const { return tableToRead; }
    // Waits for the read; `into` takes over what it saw. Gives its cursor (once), or throws what
    // ended it, as TableCursor's constructor does.
    std::unique_ptr<TableCursor> take(ReadStats& into);

  private:
    Database& connection;
    const TableSpec& tableToRead;
    ReadStats stats;
    std::unique_ptr<TableCursor> cursor;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread thread;
};

// Streams the table that `ahead` began to read, from the connection it read it on.
void streamTable(ReadAhead& ahead, Database& ksv, const RowKeys& keys, TableReport& report,
                 RunStatus& status);

// Writes the queued rows whose insert flag is set; reused rows are counted as reused.
void writeQueue(Database& ksv, const TableSpec& table, const std::vector<QueuedRow>& queue,
                TableReport& report, RunStatus& status);

}  // namespace dtg
