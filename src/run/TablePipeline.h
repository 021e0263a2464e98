// The table pipeline: how one table's rows reach the KSV database. Streamed tables go from one
// SELECT on the DTG database straight into one prepared INSERT on the KSV database, row by row,
// nothing held in memory; queued tables (groups, drivers, cars) are written from their
// reconciliation queue. Both count what they carried into the table's report and move the
// progress indicator: its maximum is the table's row count, its position the row counter at
// every tenth row, and 0 at the end.
//
// A row whose INSERT fails for a reason of its own is counted and the table goes on; any other
// failure, and a stop the user asked for (RunStopped), ends it. A SELECT that cannot be prepared or
// stepped throws (see rethrowReadFailure); the caller's transaction then rolls back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "db/Database.h"
#include "model/Tables.h"
#include "reconcile/Reconcilers.h"
#include "run/FormView.h"
#include "run/RunReport.h"
#include "run/RunStatus.h"

namespace dtg {

// The keys a streamed row needs: its own new SEQ (given the DTG SEQ; called once per row read)
// and the KSV key of the work it names.
struct RowKeys {
    std::function<int32_t(int32_t)> newKey;
    const WorkKeys* works = nullptr;
};

void streamTable(Database& dtg, Database& ksv, const TableSpec& table, const RowKeys& keys,
                 TableReport& report, FormView& view, RunStatus& status);

// Writes the queued rows whose insert flag is set; reused rows are counted as reused.
void writeQueue(Database& ksv, const TableSpec& table, const std::vector<QueuedRow>& queue,
                TableReport& report, FormView& view, RunStatus& status);

}  // namespace dtg
