#include "run/IntegrationRun.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "db/Messages.h"
#include "model/RowReader.h"
#include "model/Text.h"
#include "reconcile/KeyQueries.h"
#include "reconcile/Reconcilers.h"
#include "run/RunMessages.h"
#include "run/TablePipeline.h"

namespace dtg {

namespace {

// The message for a connection of `side` ("DTG" or "KSV") that did not open or close.
std::u16string connectionErrorText(const char* side, const SqliteException& e, bool opening) {
    const DatabaseFile file =
        std::string_view(side) == "DTG" ? DatabaseFile::Dtg : DatabaseFile::Ksv;
    return connectionFailedMessage(file, opening, e.errorCode(), e.what());
}

// Opens one side; answers the message to show when it cannot be opened.
std::optional<std::u16string> openSide(Database& db, const std::u16string& path, const char* side,
                                       const char16_t* missingMessage,
                                       bool (*exists)(const std::u16string&)) {
    try {
        const std::string utf8 = sqlitePath(path);
        if (!exists(trimControl(path))) {
            return std::u16string(missingMessage);
        }
        db.open(utf8);
        return std::nullopt;
    } catch (const SqliteException& e) {
        return connectionErrorText(side, e, true);
    }
}

void closeSide(std::vector<std::u16string>& messages, Database& db, const char* side) {
    try {
        db.close();
    } catch (const SqliteException& e) {
        messages.push_back(connectionErrorText(side, e, false));
    }
}

// Reconciles every DTG row. A call that answers false has left its row out; an exception that
// escapes stops the loop there, and the rows not reached are left out too.
template <class Reconciler>
void reconcileAll(const std::vector<Row>& rows, Reconciler& reconciler, TableReport& table) {
    std::size_t done = 0;
    try {
        for (; done < rows.size(); ++done) {
            if (!reconciler.reconcile(rows[done])) {
                ++table.notReconciled;
            }
        }
    } catch (...) {
        table.notReconciled += static_cast<int64_t>(rows.size() - done);
    }
}

}  // namespace

IntegrationRun::IntegrationRun(RunReport& report_, RunStatus& status_)
    : report(report_), status(status_) {}

std::optional<LockFailure> IntegrationRun::lockKsv(const std::u16string& path16,
                                                   int32_t busyTimeoutMs) {
    std::optional<LockFailure> failure =
        lockKsvDatabase(ksv, transaction, path16, busyTimeoutMs, status, LockHold::Transaction);
    if (ksv.isOpen()) {
        ksvPath = sqlitePath(path16);
    }
    return failure;
}

std::optional<std::u16string> IntegrationRun::openDtg(const std::u16string& dtgPath,
                                                      FileTest fileExists) {
    // The second connection sorts the location log ahead of its turn (see ReadAhead).
    for (Database* db : {&dtg, &dtgAhead}) {
        if (std::optional<std::u16string> message =
                openSide(*db, dtgPath, "DTG", msg::kDtgFileNotFound, fileExists)) {
            return message;
        }
        // A sort of millions of keys is one long step: the stop must reach inside it.
        db->stopWhen(&status.stopFlag());
    }
    return std::nullopt;
}

namespace {

// The first value of `sql`'s first row, as a 64-bit integer; nothing when it cannot be read
// (the run then stops at that table with its own error).
std::optional<int64_t> queryInteger(Database& db, const std::string& sql) {
    try {
        Statement statement = db.prepare(sql);
        if (statement.step()) {
            return statement.columnInteger(0);
        }
    } catch (const SqliteException&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::u16string> IntegrationRun::keyOutOfRange() {
    constexpr int64_t kTop = 2147483647;
    SmallTables& tables = reconciled();
    const auto newRows = []<class Reconciler>(const std::optional<Reconciler>& reconciler) {
        int64_t rows = 0;
        if (reconciler) {
            for (const QueuedRow& entry : reconciler->queue()) {
                rows += entry.insert ? 1 : 0;
            }
        }
        return rows;
    };
    // Every work and every fuel row read gets a key of its own.
    const auto dtgRows = [this](TableId id) {
        return queryInteger(dtg, countSql(tableSpec(id))).value_or(0);
    };
    // The keys given in a table: `count` of them from `first` on.
    struct Given {
        TableId table;
        const NextKeyValue& first;
        int64_t count;
    };
    const Given given[] = {
        {TableId::Group, tables.groupSeq, newRows(tables.groups)},
        {TableId::Driver, tables.driverSeq, newRows(tables.drivers)},
        {TableId::Car, tables.carSeq, newRows(tables.cars)},
        {TableId::Work, tables.workSeq, dtgRows(TableId::Work)},
        {TableId::Fuel, tables.fuelSeq, dtgRows(TableId::Fuel)},
    };
    for (const Given& keys : given) {
        // A next key that could not be read: the run stops where it needs it, with its error.
        if (keys.count > 0 && !keys.first.failure &&
            (keys.first.value < 1 || keys.first.value > kTop - (keys.count - 1))) {
            return fromUtf8(std::string(tableName(keys.table)) + ".SEQ");
        }
    }
    // New groups as reconciliation placed them: new top-level groups kThreadGap apart above the
    // highest stored thread, the groups of a block below their head.
    if (tables.groups && tables.groups->highestThread().value_or(0) > kTop) {
        return u"TBL_GROUP_INFO.G_THREAD";
    }
    return std::nullopt;
}

const RowIdentities& IntegrationRun::ksvIdentities(TableId table) {
    std::optional<RowIdentities>& kept = table == TableId::Work ? ksvWorks : ksvFuel;
    if (kept) {
        return *kept;
    }
    const TableSpec& described = tableSpec(table);
    RowIdentities identities =
        table == TableId::Work ? RowIdentities(described, {"CAR_NAME", "WORK_NAME", "REGIST_DATE"})
                               : RowIdentities(described, {"CAR_NAME", "FUEL_DATE", "FUEL_TIME",
                                                           "FUEL_AMOUNT", "REGIST_DATE"});
    // Only the identity's texts are kept, row by row: the KSV table grows with every run.
    ReadStats ignored;
    TableCursor cursor(ksv, described, ignored);
    if (cursor.hasRow() && cursor.findColumns()) {
        std::vector<std::string_view> texts(identities.columns().size());
        while (cursor.hasRow()) {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                texts[i] = cursor.columns().text(identities.columns()[i]);
            }
            identities.add(texts);
            cursor.next();
        }
    }
    kept.emplace(std::move(identities));
    return *kept;
}

std::pair<int64_t, int64_t> IntegrationRun::countDuplicateWorks() {
    try {
        const RowIdentities& stored = ksvIdentities(TableId::Work);
        ReadStats ignored;
        int64_t total = 0;
        int64_t already = 0;
        for (const Row& row : readRows(dtg, tableSpec(TableId::Work), ignored)) {
            ++total;
            already += stored.contains(row) ? 1 : 0;
        }
        return {total, already};
    } catch (const SqliteException&) {
        // A work table that cannot be read stops the run at the table, with its own error.
        return {0, 0};
    }
}

std::array<int64_t, kTableCount> IntegrationRun::estimatedRowCounts() {
    // The span of each table's row keys: two lookups in its b-tree, where a count would read the
    // whole table (0.4 s of a 1,000,000-row location log). Each table's exact count replaces it
    // when the table starts.
    std::array<int64_t, kTableCount> counts{};
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const std::string table = tableName(static_cast<TableId>(i));
        // One aggregate per SELECT: only then does SQLite read the end of the b-tree alone.
        counts[i] = queryInteger(dtg, "SELECT IFNULL((SELECT MAX(rowid) FROM " + table +
                                          ") - (SELECT MIN(rowid) FROM " + table + ") + 1, 0)")
                        .value_or(0);
    }
    return counts;
}

int64_t IntegrationRun::NextKeyValue::get() const {
    if (failure) {
        std::rethrow_exception(failure);
    }
    return value;
}

void IntegrationRun::reconcileSmallTables(SmallTables& into) {
    // Load, in this order; a read that throws ends the run.
    report.currentTable = TableId::Group;
    std::vector<Row> dtgGroups =
        readRows(dtg, tableSpec(TableId::Group), report.table(TableId::Group).dtg);
    std::vector<Row> ksvGroups =
        readRows(ksv, tableSpec(TableId::Group), report.ksvTable(KsvTableId::Group));
    report.currentTable = TableId::Driver;
    std::vector<Row> dtgDrivers =
        readRows(dtg, tableSpec(TableId::Driver), report.table(TableId::Driver).dtg);
    std::vector<Row> ksvDrivers =
        readRows(ksv, tableSpec(TableId::Driver), report.ksvTable(KsvTableId::Driver));
    report.currentTable = TableId::Car;
    std::vector<Row> dtgCars =
        readRows(dtg, tableSpec(TableId::Car), report.table(TableId::Car).dtg);
    std::vector<Row> ksvCars =
        readRows(ksv, tableSpec(TableId::Car), report.ksvTable(KsvTableId::Car));

    // All three are reconciled before any is written: reconciling reads only the rows loaded
    // above and, for a new group's thread, the groups stored before the run.
    report.currentTable = TableId::Group;
    const int32_t groupSeq = into.groupSeq.take();
    into.groups.emplace(ksv, std::move(ksvGroups), groupSeq, into.groupThread.get());
    reconcileAll(dtgGroups, *into.groups, report.table(TableId::Group));
    report.currentTable = TableId::Driver;
    into.drivers.emplace(TableId::Driver, std::move(ksvDrivers), into.driverSeq.take(), nullptr);
    reconcileAll(dtgDrivers, *into.drivers, report.table(TableId::Driver));
    report.currentTable = TableId::Car;
    into.cars.emplace(TableId::Car, std::move(ksvCars), into.carSeq.take(), &*into.groups);
    reconcileAll(dtgCars, *into.cars, report.table(TableId::Car));
}

IntegrationRun::SmallTables& IntegrationRun::reconciled() {
    if (small) {
        return *small;
    }
    small.emplace();
    // The next keys of the whole run, read once.
    const std::pair<NextKeyValue*, NextKey> keys[] = {
        {&small->groupSeq, NextKey::GroupSeq},   {&small->groupThread, NextKey::GroupThread},
        {&small->driverSeq, NextKey::DriverSeq}, {&small->carSeq, NextKey::CarSeq},
        {&small->workSeq, NextKey::WorkSeq},     {&small->fuelSeq, NextKey::FuelSeq},
    };
    for (const auto& [into, key] : keys) {
        try {
            into->value = queryNextKey(ksv, key);
        } catch (...) {
            into->failure = std::current_exception();
        }
    }
    try {
        reconcileSmallTables(*small);
    } catch (...) {
        small->failure = std::current_exception();
        small->failedAt = report.currentTable;
    }
    report.currentTable.reset();
    return *small;
}

IntegrationRun::SmallTables& IntegrationRun::reconciledOrThrow() {
    SmallTables& tables = reconciled();
    if (tables.failure) {
        report.currentTable = tables.failedAt;
        std::rethrow_exception(tables.failure);
    }
    return tables;
}

namespace {

// Only new works: counts the rows of a work-dependent `table` that a run would carry (toWrite)
// and those it would leave out with their work (alreadyThere), reading WORK_SEQ alone under the
// reading rules, as the run reads it. With `firstOnly` it stops at the first row to carry. True
// when it found one; throws what the read throws.
bool countWorkRows(Database& dtg, const TableSpec& table, const WorkKeys& works,
                   TableReport& counts, bool firstOnly) {
    static constexpr ColumnSpec kWorkSeq[] = {
        {"WORK_SEQ", ColumnKind::Integer, 0, ColumnRole::WorkKey}};
    const TableSpec workSeq{table.id, table.name, table.where, table.orderBy, kWorkSeq};
    std::string sql = "SELECT WORK_SEQ FROM " + std::string(table.name);
    if (!table.where.empty()) {
        sql += " WHERE " + std::string(table.where);
    }
    Statement select = dtg.prepare(sql);
    if (!select.step()) {
        return false;
    }
    ColumnReader reader(select, workSeq);
    do {
        ++counts.dtg.rowsRead;
        if (works.find(reader.integer(0)) == WorkKeys::kLeftOut) {
            ++counts.alreadyThere;
        } else {
            ++counts.toWrite;
            if (firstOnly) {
                return true;
            }
        }
    } while (select.step());
    return counts.toWrite > 0;
}

// Only new works: reads `table` (works or fuel rows) as a run reads it, and counts the rows a
// run would carry (toWrite) and those whose identity the KSV database has (alreadyThere); `seen`
// is told each row's DTG SEQ and whether it is there. As in a run, values cut or changed count
// only for rows carried. Throws what the read throws.
void countKeyedRows(Database& dtg, const TableSpec& table, const RowIdentities& stored,
                    TableReport& counts, const std::function<void(int32_t, bool)>& seen) {
    counts.dtg = ReadStats{};
    TableCursor cursor(dtg, table, counts.dtg);
    if (!cursor.hasRow() || !cursor.findColumns()) {
        return;
    }
    ColumnReader& reader = cursor.columns();
    const auto seqColumn = static_cast<std::size_t>(columnWithRole(table, ColumnRole::NewKey));
    std::vector<std::string_view> texts(stored.columns().size());
    // Where each column's text goes in the identity (texts.size(): nowhere).
    std::vector<std::size_t> identityPart(table.columns.size(), texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        identityPart[stored.columns()[k]] = k;
    }
    while (cursor.hasRow()) {
        int32_t seq = 0;
        try {
            // Every column once, as a run reads it; a text stays valid until the next row.
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                if (table.columns[i].kind == ColumnKind::Integer) {
                    const int32_t value = reader.integer(i);
                    seq = i == seqColumn ? value : seq;
                } else if (const std::string_view text = reader.text(i);
                           identityPart[i] < texts.size()) {
                    texts[identityPart[i]] = text;
                }
            }
        } catch (...) {
            cursor.stopHere();
            return;
        }
        const bool there = stored.contains(texts);
        if (there) {
            ++counts.alreadyThere;
            reader.takeCuts();
            reader.takeChanges();
        } else {
            ++counts.toWrite;
        }
        seen(seq, there);
        cursor.next();
    }
}

}  // namespace

bool IntegrationRun::countRows(RunReport& counts, bool firstOnly) {
    bool found = false;
    try {
        const SmallTables& tables = reconciledOrThrow();
        const auto count = [&](TableId id, const std::vector<QueuedRow>& queue) {
            TableReport& table = counts.table(id);
            for (const QueuedRow& entry : queue) {
                ++(entry.insert ? table.toWrite : table.reused);
            }
            // What reconciliation left out or could not read is in the run's own report.
            const TableReport& read = report.table(id);
            found = found || table.toWrite > 0 || read.notReconciled > 0 || read.dtg.stoppedEarly;
        };
        count(TableId::Group, tables.groups->queue());
        count(TableId::Driver, tables.drivers->queue());
        count(TableId::Car, tables.cars->queue());
    } catch (const SqliteException&) {
        // The run would stop at this table with its own error; the dry run counts what it can.
        found = true;
    }
    counts.currentTable.reset();
    if (found && firstOnly) {
        return true;
    }
    for (const TableId id :
         {TableId::Work, TableId::DriveFile, TableId::EcoLocation, TableId::Event, TableId::Fuel,
          TableId::LogCorrection, TableId::Location}) {
        const TableSpec& table = tableSpec(id);
        const int64_t rows = queryInteger(dtg, countSql(table)).value_or(0);
        if (!leaveOutWhatKsvHas) {
            counts.table(id).toWrite = rows;
            found = found || rows > 0;
        }
        if (!table.where.empty()) {
            // Rows the table's own rule leaves out, counted as a run counts them.
            TableSpec whole = table;
            whole.where = {};
            counts.table(id).leftOutByRule =
                queryInteger(dtg, countSql(whole)).value_or(rows) - rows;
        }
    }
    if (!leaveOutWhatKsvHas) {
        return found;
    }

    // Works and fuel rows, each looked up among the KSV database's; then the rows of the works
    // left out, which are left out with them.
    WorkKeys works(1);
    for (const TableId id : {TableId::Work, TableId::Fuel}) {
        TableReport& table = counts.table(id);
        try {
            countKeyedRows(dtg, tableSpec(id), ksvIdentities(id), table,
                           [&works, id](int32_t seq, bool there) {
                               if (id == TableId::Work && there) {
                                   works.leaveOut(seq);
                               } else if (id == TableId::Work) {
                                   works.assign(seq);
                               }
                           });
            found = found || table.toWrite > 0 || table.dtg.stoppedEarly;
        } catch (const SqliteException&) {
            found = true;
        }
        if (found && firstOnly) {
            return true;
        }
    }
    for (const TableId id : {TableId::DriveFile, TableId::EcoLocation, TableId::Event,
                             TableId::LogCorrection, TableId::Location}) {
        try {
            found = countWorkRows(dtg, tableSpec(id), works, counts.table(id), firstOnly) || found;
        } catch (const SqliteException&) {
            found = true;
        }
        if (found && firstOnly) {
            return true;
        }
    }
    return found;
}

void IntegrationRun::countRowsToWrite() {
    countRows(report, false);
}

bool IntegrationRun::nothingToWrite() {
    RunReport counts;
    try {
        if (countRows(counts, true)) {
            return false;
        }
    } catch (...) {
        // Not knowing is not nothing: the run goes on and tells what happened.
        return false;
    }
    // Groups, drivers and cars were read into the run's own report as they were reconciled;
    // the counts add what a run would have written and reused of them.
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const auto id = static_cast<TableId>(i);
        if (id == TableId::Group || id == TableId::Driver || id == TableId::Car) {
            report.tables[i].toWrite = counts.tables[i].toWrite;
            report.tables[i].reused = counts.tables[i].reused;
        } else {
            report.tables[i] = counts.tables[i];
        }
    }
    return true;
}

std::vector<std::u16string> IntegrationRun::close() {
    std::vector<std::u16string> messages;
    transaction.reset();
    closeSide(messages, dtg, "DTG");
    try {
        dtgAhead.close();
    } catch (const SqliteException&) {
    }
    closeSide(messages, ksv, "KSV");
    if (!committed && !ksvPath.empty()) {
        playBackJournal(ksvPath);
    }
    return messages;
}

void IntegrationRun::integrate() {
    if (!transaction) {
        throw SqliteException(kDbLayerError, "KSV database not locked");
    }
    // Each table's keys are sorted (see rowOrderSql) in runs of at most a cache's worth, and the
    // sorted keys are written and read back in order, so small caches serve both: memory stays
    // flat as the table grows, but for the page cache of the largest tables' reads (see
    // RowOrder). Only tuning: a database that refuses it fails at its first read, where the
    // report says so.
    for (Database* db : {&dtg, &dtgAhead}) {
        try {
            db->execute("PRAGMA cache_size=-2048; PRAGMA temp.cache_size=-256;");
        } catch (const SqliteException&) {
        }
    }
    // The location log, by far the largest table, has its keys sorted on the second connection
    // while the tables before it are carried, so that its turn does not start with the sort.
    ReadAhead locations(dtgAhead, tableSpec(TableId::Location));
    // Every table's rows up front, so that the user sees the share of the whole run.
    status.rowCounts(estimatedRowCounts());

    // Phases 1 to 3: reconciled (before the backup, for the key check), then the queued rows
    // marked for insertion inserted.
    SmallTables& tables = reconciledOrThrow();
    report.currentTable = TableId::Group;
    writeQueue(ksv, tableSpec(TableId::Group), tables.groups->queue(), report.table(TableId::Group),
               status);
    report.currentTable = TableId::Driver;
    writeQueue(ksv, tableSpec(TableId::Driver), tables.drivers->queue(),
               report.table(TableId::Driver), status);
    report.currentTable = TableId::Car;
    writeQueue(ksv, tableSpec(TableId::Car), tables.cars->queue(), report.table(TableId::Car),
               status);

    // Phases 4 to 10: each table streamed from the DTG database into the KSV database. Works
    // come first, so that the five tables that name them find their new keys.
    const auto stream = [this](TableId id, const RowKeys& keys) {
        report.currentTable = id;
        streamTable(dtg, ksv, tableSpec(id), keys, report.table(id), status);
    };
    // With only new works, a work the KSV database has takes no key and its rows follow it out.
    report.currentTable = TableId::Work;
    WorkKeys works(tables.workSeq.take());
    RowKeys workRows{.newKey = [&works](int32_t seq) { return works.assign(seq); }};
    if (leaveOutWhatKsvHas) {
        workRows.alreadyThere = &ksvIdentities(TableId::Work);
        workRows.leftOut = [&works](int32_t seq) { works.leaveOut(seq); };
    }
    stream(TableId::Work, workRows);
    const RowKeys workReferences{.works = &works};
    stream(TableId::DriveFile, workReferences);
    stream(TableId::EcoLocation, workReferences);
    stream(TableId::Event, workReferences);
    report.currentTable = TableId::Fuel;
    int32_t nextFuelSeq = tables.fuelSeq.take();
    RowKeys fuelRows{.newKey = [&nextFuelSeq](int32_t) {
        const int32_t key = nextFuelSeq;
        nextFuelSeq = followingKey(nextFuelSeq);
        return key;
    }};
    if (leaveOutWhatKsvHas) {
        fuelRows.alreadyThere = &ksvIdentities(TableId::Fuel);
    }
    stream(TableId::Fuel, fuelRows);
    stream(TableId::LogCorrection, workReferences);
    report.currentTable = TableId::Location;
    streamTable(locations, ksv, workReferences, report.table(TableId::Location), status);

    report.currentTable.reset();
    status.beforeCommit();
    status.committing();
    transaction->commit();
    committed = true;
}

}  // namespace dtg
