#include "run/RestoreRun.h"

#include <string_view>

#include "run/RunMessages.h"

namespace dtg {

namespace {

// "SELECT <every column this program reads> FROM <table> LIMIT 0": prepares only where the
// table has them all.
std::string columnsSql(const TableSpec& table) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        sql += i > 0 ? ", " : "";
        sql += table.columns[i].name;
    }
    sql += " FROM ";
    sql += table.name;
    sql += " LIMIT 0";
    return sql;
}

}  // namespace

RestoreRun::RestoreRun(RunStatus& status_) : status(status_) {}

std::array<int64_t, kTableCount> RestoreRun::rowCounts(Database& db) {
    std::array<int64_t, kTableCount> counts{};
    for (std::size_t i = 0; i < kTableCount; ++i) {
        Statement count =
            db.prepare(std::string("SELECT COUNT(*) FROM ") + tableName(static_cast<TableId>(i)));
        counts[i] = count.step() ? count.columnInteger(0) : 0;
    }
    return counts;
}

std::optional<SourceCheck> RestoreRun::openSource(const std::u16string& path) {
    status.restoreChecking();
    try {
        source.openReadOnly(sqlitePath(path));
    } catch (const SqliteException& e) {
        const bool damaged = e.errorCode() == kSqliteNotADb || e.errorCode() == kSqliteCorrupt;
        return SourceCheck{damaged ? SourceProblem::Damaged : SourceProblem::Unreadable, e.what()};
    }
    // The check reads the whole file: a stop must reach inside it.
    source.stopWhen(&status.stopFlag());
    try {
        sourceRead.emplace(source, "BEGIN;");
        const std::string verdict = source.queryText("PRAGMA quick_check;");
        if (verdict != "ok") {
            // Its first finding says enough; the rest can run to a hundred lines.
            return SourceCheck{SourceProblem::Damaged, verdict.substr(0, verdict.find('\n'))};
        }
    } catch (const SqliteException& e) {
        status.checkStop();
        const bool unreadable = e.errorCode() == kSqliteCantOpen || e.errorCode() == kSqlitePerm;
        return SourceCheck{unreadable ? SourceProblem::Unreadable : SourceProblem::Damaged,
                           e.what()};
    }
    for (std::size_t i = 0; i < kTableCount; ++i) {
        const TableSpec& table = tableSpec(static_cast<TableId>(i));
        try {
            source.prepare(columnsSql(table));
        } catch (const SqliteException& e) {
            return SourceCheck{SourceProblem::Foreign, e.what()};
        }
    }
    try {
        sourceRows = rowCounts(source);
    } catch (const SqliteException& e) {
        status.checkStop();
        return SourceCheck{SourceProblem::Damaged, e.what()};
    }
    status.checkStop();
    return std::nullopt;
}

std::optional<LockFailure> RestoreRun::lockKsv(const std::u16string& ksvPath16,
                                               int32_t busyTimeoutMs) {
    std::optional<LockFailure> failure =
        lockKsvDatabase(ksv, transaction, ksvPath16, busyTimeoutMs, status, LockHold::Connection);
    if (ksv.isOpen()) {
        ksvPath = sqlitePath(ksvPath16);
    }
    return failure;
}

bool RestoreRun::restore(const std::u16string& formerContent, int32_t pagesPerStep) {
    if (!transaction) {
        throw SqliteException(kDbLayerError, "KSV database not locked");
    }
    // The lock stays with the connection (LockHold::Connection); the copy needs the connection
    // without a transaction of its own.
    transaction->commit();
    transaction.reset();
    copyFailed = true;
    ksv.copyContentFrom(
        source,
        [this, pagesPerStep](int64_t done, int64_t total) {
            status.restoreCopying(done, total);
            status.checkStop();
            // The step that commits comes next: past it nothing can be stopped.
            if (done + pagesPerStep >= total) {
                status.beforeCommit();
                status.committing();
            }
        },
        pagesPerStep);
    copyFailed = false;

    status.restoreVerifying();
    if (rowCounts(ksv) == sourceRows) {
        return true;
    }
    // Not what was checked: what the KSV database held goes back, the same way.
    Database former;
    former.openReadOnly(sqlitePath(formerContent));
    copyFailed = true;
    ksv.copyContentFrom(
        former, [](int64_t, int64_t) {}, pagesPerStep);
    copyFailed = false;
    return false;
}

std::vector<std::u16string> RestoreRun::close() {
    std::vector<std::u16string> messages;
    transaction.reset();
    sourceRead.reset();
    try {
        source.close();
    } catch (const SqliteException&) {
        // Only read: nothing of it can be lost.
    }
    try {
        ksv.close();
    } catch (const SqliteException& e) {
        messages.push_back(
            connectionFailedMessage(DatabaseFile::Ksv, false, e.errorCode(), e.what()));
    }
    if (copyFailed && !ksvPath.empty()) {
        playBackJournal(ksvPath);
    }
    return messages;
}

}  // namespace dtg
