// Reading the rows of a table under the reading rules: integers by parseInt32 (NULL gives 0),
// texts cut to their field width (NULL gives ''). Shared by the streamed tables and by the
// small tables that reconciliation keeps in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/Database.h"
#include "model/Tables.h"

namespace dtg {

// What one read saw.
struct ReadStats {
    int64_t rowsRead = 0;
    int64_t valuesCut = 0;      // text values cut to their field width
    int64_t valuesChanged = 0;  // values the reading rules changed otherwise
    bool stoppedEarly = false;  // a row failed and the read ended there
    std::string stopReason;     // the error text of that row, when known
    // Rows the table's count gave that the read did not find: a damaged file. The read then
    // failed (see TableCursor); `damage` holds SQLite's own words on it, when its check had any.
    int64_t rowsMissing = 0;
    std::string damage;
};

// The columns of a table in the current row of its SELECT.
class ColumnReader {
  public:
    // Finds every column of `table` by exact name in the statement's result. Throws
    // "DB_LAYER_ERROR[1000]: Invalid field name requested" when one is missing.
    ColumnReader(const Statement& statement, const TableSpec& table);

    // The integer rule; a value that is not NULL and not a plain decimal integer equal to the
    // result (a REAL, a BLOB, text such as "12abc", a number past the 32-bit range) counts as
    // changed.
    int32_t integer(std::size_t column);
    // The text rule; valid until the next call for the same column or the next step. A value cut
    // at an embedded NUL or with invalid UTF-8 replaced counts as changed.
    std::string_view text(std::size_t column);
    // Values cut, and changed, since the last call.
    int64_t takeCuts() { return std::exchange(cuts, 0); }
    int64_t takeChanges() { return std::exchange(changes, 0); }

  private:
    const Statement& statement;
    const TableSpec& table;
    std::vector<int> index;
    std::vector<std::string> scratch;
    std::vector<std::string> terminated;
    std::u16string units;
    int64_t cuts = 0;
    int64_t changes = 0;
};

// A SELECT that cannot be prepared or stepped. The message keeps the layer's own text and names
// the cause on the next line, and the extended code is the cause's (see failureCode); the
// read's stats, when given, record the stop and its cause. Call it only inside a catch handler.
[[noreturn]] void rethrowReadFailure(ReadStats* stats = nullptr);

// The primary code of what made `e` fail: for a failed read the cause's, otherwise its own.
inline int32_t failureCode(const SqliteException& e) {
    return e.errorCode() == kDbLayerError && e.extendedCode() != kDbLayerError
               ? (e.extendedCode() & 0xff)
               : e.errorCode();
}

// How a table's rows are read in their order, and how many there are, fixed inside one
// savepoint of the connection that lives as long as this object, so that the count and the
// rows read come from the same state of the database. An ordinary table has its keys sorted into
// a temporary table (see rowOrderSql) and is read by them (orderedRowsSql); a table whose rows
// have no keys of their own (see rowKeysSql: a view, a table WITHOUT ROWID) is read by its plain
// SELECT and counted by countSql. A large table's read by its keys is given a larger page cache
// while this lives (see sizeCache in the source); the connection's own size comes back after.
class RowOrder {
  public:
    // Opens the savepoint, and sorts the keys or counts the rows; throws the failure of either,
    // having undone both.
    RowOrder(Database& db, const TableSpec& table);
    RowOrder(const RowOrder&) = delete;
    RowOrder& operator=(const RowOrder&) = delete;
    // Drops the temporary table and releases the savepoint; statements that read it must be
    // finalized first. Never throws.
    ~RowOrder();

    // The SELECT that gives the rows in their order.
    const std::string& select() const { return selectSql; }
    // The rows that SELECT gives.
    int64_t rows() const { return count; }

  private:
    void undo() noexcept;

    Database& db;
    std::string tableName;
    std::string selectSql;
    std::string restoreCache;  // the PRAGMA that gives the connection its own cache size back
    int64_t count = 0;
    bool keysTable = false;
};

// A table's rows in the order of its SELECT, read row by row under the reading rules; what the
// read saw goes into `stats`. Holds the statement that its column reader reads, so it stays
// where it was made.
class TableCursor {
  public:
    // Sorts the keys, prepares the read and steps to the first row. A statement that cannot be
    // prepared or stepped throws as rethrowReadFailure says, recorded in `stats`. A read that
    // ends with fewer rows than rows() throws SQLITE_CORRUPT (the file is damaged: its keys
    // were found, their rows not), naming the table, with the rows missing and SQLite's own
    // check of the table recorded in `stats`; so does next().
    TableCursor(Database& db, const TableSpec& table, ReadStats& stats);
    TableCursor(const TableCursor&) = delete;
    TableCursor& operator=(const TableCursor&) = delete;

    // The rows the read gives, known before the first.
    int64_t rows() const { return order->rows(); }
    bool hasRow() const { return onRow; }
    // Finds the table's columns, on the first row (an empty result fails nothing); false, with
    // the stop recorded, when one is missing.
    bool findColumns();
    ColumnReader& columns() { return *reader; }
    // The current row was taken: counts it with its cut and changed values, and steps to the
    // next. Throws as rethrowReadFailure says.
    void next();
    // The current row could not be taken: the read ends before it. Call inside a catch handler.
    void stopHere() noexcept;
    // What the read sees from now on goes into `into`, which takes over what it saw so far.
    void moveStatsTo(ReadStats& into) {
        into = std::move(*stats);
        stats = &into;
    }

  private:
    // After each step: counts the row, or at the end checks that every counted row was found.
    void counted();

    ReadStats* stats;
    Database& db;
    const TableSpec& table;
    int64_t found = 0;  // rows the SELECT gave so far
    // Declared before the statement that reads it, so that it goes after it.
    std::optional<RowOrder> order;
    Statement select;
    std::optional<ColumnReader> reader;
    bool onRow = false;
};

// One row of a small table, held for reconciliation: per column (reading order) its integer or
// its text, by the reading rules.
struct Row {
    std::vector<int32_t> numbers;
    std::vector<std::string> texts;
};

// Reads every row of `table` from `db` in the order of its SELECT. A missing column or a row
// that cannot be taken ends the read quietly with the rows so far (recorded in `stats`); a SELECT
// that cannot be prepared or stepped throws as rethrowReadFailure says.
std::vector<Row> readRows(Database& db, const TableSpec& table, ReadStats& stats);

}  // namespace dtg
