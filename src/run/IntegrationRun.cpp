#include "run/IntegrationRun.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "model/RowReader.h"
#include "model/Text.h"
#include "reconcile/KeyQueries.h"
#include "reconcile/Reconcilers.h"
#include "db/Messages.h"
#include "run/RunMessages.h"
#include "run/TablePipeline.h"

namespace dtg {

namespace {

// SQLite's own limit on a file name handed to it; a longer path is refused, never cut.
constexpr std::size_t kPathLimit = 512;

// How often the write-ahead log is emptied again when a writer filled it before the lock.
constexpr int kWalAttempts = 3;

// The message for a connection of `side` ("DTG" or "KSV") that did not open or close.
std::u16string connectionErrorText(const char* side, const SqliteException& e, bool opening) {
    const DatabaseFile file =
        std::string_view(side) == "DTG" ? DatabaseFile::Dtg : DatabaseFile::Ksv;
    return connectionFailedMessage(file, opening, e.errorCode(), e.what());
}

// The path SQLite is given: trimmed, in UTF-8; one past its limit is refused, never cut.
std::string sqlitePath(const std::u16string& path) {
    std::string utf8 = toUtf8(trimControl(path));
    if (utf8.size() + 1 > kPathLimit) {
        throw SqliteException(kSqliteCantOpen, "Path too long");
    }
    return utf8;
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
    // The user is told once when the waiting starts, and when it ends.
    bool waited = false;
    ksv.setBusyTimeout(
        busyTimeoutMs,
        [this, &waited, busyTimeoutMs] {
            waited = true;
            status.waitingForLock(busyTimeoutMs);
        },
        &status.stopFlag());
    std::optional<LockFailure> failure;
    try {
        const std::string path = sqlitePath(path16);
        ksv.open(path);
        ksvPath = path;
        // SQLite opens a file it may not write for reading only, and even lets a write
        // transaction begin on it; only the first row would fail.
        if (ksv.readOnly()) {
            throw SqliteException(kSqliteReadOnly, "attempt to write a readonly database");
        }
        const std::string mode = ksv.queryText("PRAGMA journal_mode;");
        const bool wal = mode == "wal" || mode == "WAL";
        // In WAL mode committed pages may still sit in the log, where a copy of the file alone
        // would miss them: the log is emptied, and the lock kept only while it stays empty.
        bool locked = false;
        for (int attempt = 0; attempt < kWalAttempts && !locked; ++attempt) {
            if (wal) {
                Statement checkpoint = ksv.prepare("PRAGMA wal_checkpoint(TRUNCATE);");
                if (!checkpoint.step() || parseInt32(checkpoint.columnText(0)) != 0) {
                    throw SqliteException(kSqliteBusy, "the write-ahead log could not be emptied");
                }
            }
            transaction.emplace(ksv, "BEGIN IMMEDIATE;");
            ksv.queryText("SELECT count(*) FROM sqlite_master;");
            std::error_code missing;
            // The path as UTF-8 explicitly: a plain string is in the system's code page on
            // Windows.
            const std::filesystem::path log(std::u8string(path.begin(), path.end()) + u8"-wal");
            locked = !wal || std::filesystem::file_size(log, missing) == 0 || missing;
            if (!locked) {
                transaction.reset();
            }
        }
        if (!locked) {
            throw SqliteException(kSqliteBusy, "the write-ahead log was written again");
        }
    } catch (const SqliteException& e) {
        transaction.reset();
        failure = LockFailure{e.errorCode(), e.what()};
    }
    if (waited && !failure) {
        status.lockTaken();
    }
    // Later waits (none are expected while the lock is held) are not announced.
    ksv.setBusyTimeout(busyTimeoutMs);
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

std::pair<int64_t, int64_t> IntegrationRun::countDuplicateWorks() {
    const TableSpec& works = tableSpec(TableId::Work);
    const int car = columnNamed(works, "CAR_NAME");
    const int name = columnNamed(works, "WORK_NAME");
    const int date = columnNamed(works, "REGIST_DATE");
    const auto key = [&](const Row& row) {
        return row.texts[static_cast<std::size_t>(car)] + '\0' +
               row.texts[static_cast<std::size_t>(name)] + '\0' +
               row.texts[static_cast<std::size_t>(date)];
    };
    try {
        ReadStats ignored;
        std::unordered_set<std::string> stored;
        for (const Row& row : readRows(ksv, works, ignored)) {
            stored.insert(key(row));
        }
        int64_t total = 0;
        int64_t already = 0;
        for (const Row& row : readRows(dtg, works, ignored)) {
            ++total;
            already += stored.count(key(row)) > 0 ? 1 : 0;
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

void IntegrationRun::countRowsToWrite() {
    try {
        const SmallTables& tables = reconciledOrThrow();
        const auto count = [this](TableId id, const std::vector<QueuedRow>& queue) {
            TableReport& table = report.table(id);
            for (const QueuedRow& entry : queue) {
                ++(entry.insert ? table.toWrite : table.reused);
            }
        };
        count(TableId::Group, tables.groups->queue());
        count(TableId::Driver, tables.drivers->queue());
        count(TableId::Car, tables.cars->queue());
    } catch (const SqliteException&) {
        // The run would stop at this table with its own error; the dry run counts what it can.
    }
    report.currentTable.reset();
    for (const TableId id :
         {TableId::Work, TableId::DriveFile, TableId::EcoLocation, TableId::Event, TableId::Fuel,
          TableId::LogCorrection, TableId::Location}) {
        const TableSpec& table = tableSpec(id);
        const int64_t rows = queryInteger(dtg, countSql(table)).value_or(0);
        report.table(id).toWrite = rows;
        if (!table.where.empty()) {
            // Rows the table's own rule leaves out, counted as a run counts them.
            TableSpec whole = table;
            whole.where = {};
            report.table(id).leftOutByRule =
                queryInteger(dtg, countSql(whole)).value_or(rows) - rows;
        }
    }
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
        // A connection whose write failed leaves its journal for the next one to play back:
        // the next one is opened now, and its first read does that.
        try {
            Database again;
            again.open(ksvPath);
            again.queryText("SELECT count(*) FROM sqlite_master;");
            again.close();
        } catch (const SqliteException&) {
            // Any later connection still plays the journal back before it reads.
        }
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
    report.currentTable = TableId::Work;
    WorkKeys works(tables.workSeq.take());
    stream(TableId::Work, RowKeys{[&works](int32_t seq) { return works.assign(seq); }, nullptr});
    const RowKeys workReferences{nullptr, &works};
    stream(TableId::DriveFile, workReferences);
    stream(TableId::EcoLocation, workReferences);
    stream(TableId::Event, workReferences);
    report.currentTable = TableId::Fuel;
    int32_t nextFuelSeq = tables.fuelSeq.take();
    stream(TableId::Fuel, RowKeys{[&nextFuelSeq](int32_t) {
                                      const int32_t key = nextFuelSeq;
                                      nextFuelSeq = followingKey(nextFuelSeq);
                                      return key;
                                  },
                                  nullptr});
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
