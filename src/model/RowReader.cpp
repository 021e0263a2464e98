#include "model/RowReader.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "db/Messages.h"
#include "model/Text.h"

namespace dtg {

ColumnReader::ColumnReader(const Statement& statement_, const TableSpec& table_)
    : statement(statement_),
      table(table_),
      scratch(table_.columns.size()),
      terminated(table_.columns.size()) {
    index.reserve(table.columns.size());
    for (const ColumnSpec& column : table.columns) {
        const int found = statement.columnIndex(column.name);
        if (found < 0) {
            throw SqliteException(kDbLayerError, msg::kInvalidField);
        }
        index.push_back(found);
    }
}

int32_t ColumnReader::integer(std::size_t column) {
    const int i = index[column];
    switch (statement.columnType(i)) {
        case ValueType::Integer: {
            // The same value parseInt32 takes from the decimal text, without the text.
            const int64_t value = statement.columnInteger(i);
            if (value > INT32_MAX || value < INT32_MIN) {
                ++changes;
                return value > INT32_MAX ? INT32_MAX : INT32_MIN;
            }
            return static_cast<int32_t>(value);
        }
        case ValueType::Null:
            return 0;
        case ValueType::Text: {
            const char* text = statement.columnText(i);
            const int32_t value = parseInt32(text);
            const std::string_view bytes(text, statement.columnBytes(i));
            int64_t exact = 0;
            const auto [end, error] =
                std::from_chars(bytes.data(), bytes.data() + bytes.size(), exact);
            if (!isPlainInteger(bytes) || error != std::errc() || exact != value) {
                ++changes;
            }
            return value;
        }
        default:
            ++changes;
            return parseInt32(statement.columnText(i));
    }
}

std::string_view ColumnReader::text(std::size_t column) {
    // The stored bytes, without the NUL-terminated copy SQLite would make of every value.
    const std::string_view stored = statement.columnTextBytes(index[column]);
    bool cut = false;
    const std::string_view value = textValueOfBytes(
        stored, table.columns[column].width, scratch[column], terminated[column], units, cut);
    cuts += cut ? 1 : 0;
    if (stored.data() != nullptr) {
        // A value taken as it was is whole and valid up to its end; anything else is looked at.
        const bool asItWas = value.data() == stored.data() && value.size() == stored.size();
        if (!asItWas) {
            const std::string_view text = stored.substr(0, stored.find('\0'));
            if (text.size() < stored.size() || !isValidUtf8(text)) {
                ++changes;
            }
        }
    }
    return value;
}

void rethrowReadFailure(ReadStats* stats) {
    std::string cause = currentExceptionText();
    // The cause's own code travels on as the extended code, so that what to do about it (a full
    // disk, a damaged file) can still be told.
    int32_t causeCode = -1;
    try {
        throw;
    } catch (const SqliteException& e) {
        causeCode = e.extendedCode();
    } catch (...) {
    }
    if (stats != nullptr) {
        stats->stoppedEarly = true;
        stats->stopReason = cause;
    }
    throw SqliteException(kDbLayerError, std::string(msg::kNullStatement) + "\r\n" + cause,
                          causeCode);
}

namespace {

// Names of the temporary tables and savepoints: distinct for every reading, across connections
// and threads.
std::string nextRowOrderName() {
    static std::atomic<uint64_t> readings{0};
    return "row_order_" + std::to_string(++readings);
}

// Whether the table's rows have keys of their own to sort and find them again by.
bool hasRowKeys(Database& db, const TableSpec& table) {
    Statement query = db.prepare(rowKeysSql(table));
    return query.step() && query.columnInteger(0) == 1;
}

// The page cache of a large table's read by its sorted keys. The join moves between the rows
// of the works recorded at the same time, one place in the table for each; once those places
// need more pages than the cache holds, every row is read from the file again (at 1,000,000
// rows a 128 KiB cache made the join twice as slow, while 256 KiB and up changed nothing). How
// many works run at once grows with the site, so the cache grows with the table's rows, by
// kCacheKiBPerMillionRows, up to kMaxCacheKiB; never less than the connection has. The sort
// itself keeps the connection's small caches: SQLite's sorter takes as much memory as the main
// cache, and a larger one did not make the sort of 10,000,000 keys faster.
constexpr int64_t kCacheKiBPerMillionRows = 512;
constexpr int64_t kMaxCacheKiB = 8192;

int64_t queryInteger(Database& db, const std::string& sql) {
    Statement query = db.prepare(sql);
    return query.step() ? query.columnInteger(0) : 0;
}

// Sizes the main cache for reading `rows` rows; answers the PRAGMA that gives the connection its
// own size back, or nothing when it stays. Only tuning: a size that cannot be read or set leaves
// the cache as it is.
std::string sizeCache(Database& db, int64_t rows) noexcept {
    try {
        const int64_t wanted =
            std::min(kMaxCacheKiB, rows / 1000000 * kCacheKiBPerMillionRows +
                                       rows % 1000000 * kCacheKiBPerMillionRows / 1000000);
        // A negative size is in KiB, a positive one in pages.
        const int64_t size = queryInteger(db, "PRAGMA main.cache_size");
        const int64_t kib = size < 0 ? -size : size * queryInteger(db, "PRAGMA page_size") / 1024;
        if (wanted <= kib) {
            return {};
        }
        db.execute(("PRAGMA main.cache_size=-" + std::to_string(wanted) + ";").c_str());
        return "PRAGMA main.cache_size=" + std::to_string(size) + ";";
    } catch (...) {
        return {};
    }
}

// SQLite's own check of the table's pages, its first finding without the line that names the
// database; empty when it finds nothing or cannot run. Reads the whole table once, and is
// only called when a read has already found the file damaged.
std::string checkTable(Database& db, const TableSpec& table) noexcept {
    try {
        Statement check = db.prepare("PRAGMA quick_check(" + std::string(table.name) + ")");
        if (!check.step()) {
            return {};
        }
        const char* text = check.columnText(0);
        std::string words = text != nullptr ? text : "";
        if (words == "ok") {
            return {};
        }
        // "*** in database main ***\nOn tree page 2 cell 3: Rowid 90 out of order"
        if (words.rfind("***", 0) == 0) {
            const std::size_t line = words.find('\n');
            words = line == std::string::npos ? std::string() : words.substr(line + 1);
        }
        std::replace(words.begin(), words.end(), '\n', ' ');
        return words;
    } catch (...) {
        return {};
    }
}

}  // namespace

RowOrder::RowOrder(Database& db_, const TableSpec& table) : db(db_), tableName(nextRowOrderName()) {
    db.execute(("SAVEPOINT " + tableName + ";").c_str());
    try {
        if (hasRowKeys(db, table)) {
            db.execute(("CREATE TEMP TABLE " + tableName + "(key INTEGER);").c_str());
            keysTable = true;
            db.execute(rowOrderSql(table, tableName).c_str());
            count = db.changes();
            restoreCache = sizeCache(db, count);
            selectSql = orderedRowsSql(table, tableName);
        } else {
            // Rows without keys of their own: read whole, sorted by their SELECT.
            count = queryInteger(db, countSql(table));
            selectSql = plainSelectSql(table);
        }
    } catch (...) {
        undo();
        throw;
    }
}

RowOrder::~RowOrder() {
    if (keysTable) {
        try {
            db.execute(("DROP TABLE temp." + tableName + ";").c_str());
        } catch (...) {
            // Still there (a statement still reads it): rolling back to the savepoint takes it.
            undo();
            return;
        }
    }
    try {
        db.execute(("RELEASE " + tableName + ";").c_str());
    } catch (...) {
    }
    try {
        if (!restoreCache.empty()) {
            db.execute(restoreCache.c_str());
        }
    } catch (...) {
    }
}

void RowOrder::undo() noexcept {
    try {
        db.execute(("ROLLBACK TO " + tableName + "; RELEASE " + tableName + ";").c_str());
    } catch (...) {
    }
    try {
        if (!restoreCache.empty()) {
            db.execute(restoreCache.c_str());
        }
    } catch (...) {
    }
}

TableCursor::TableCursor(Database& db_, const TableSpec& table_, ReadStats& stats_)
    : stats(&stats_), db(db_), table(table_) {
    try {
        order.emplace(db, table);
        select = db.prepare(order->select());
        onRow = select.step();
    } catch (...) {
        rethrowReadFailure(stats);
    }
    counted();
}

void TableCursor::counted() {
    if (onRow) {
        ++found;
        return;
    }
    if (found >= order->rows()) {
        return;
    }
    // The count saw rows that the read did not give: with sorted keys, keys whose rows were not
    // found again by them. Only a damaged file does that, and the rows would be lost silently.
    const int64_t missing = order->rows() - found;
    stats->rowsMissing = missing;
    stats->damage = checkTable(db, table);
    std::string detail = std::string(table.name) + ": " + std::to_string(missing) +
                         msg::kRowsNotFoundOf + std::to_string(order->rows()) +
                         msg::kRowsNotFoundEnd;
    if (!stats->damage.empty()) {
        detail += " (" + stats->damage + ")";
    }
    stats->stoppedEarly = true;
    const SqliteException damaged(kSqliteCorrupt, detail);
    stats->stopReason = damaged.what();
    throw damaged;
}

bool TableCursor::findColumns() {
    try {
        reader.emplace(select, table);
        return true;
    } catch (...) {
        stopHere();
        return false;
    }
}

void TableCursor::next() {
    ++stats->rowsRead;
    stats->valuesCut += reader->takeCuts();
    stats->valuesChanged += reader->takeChanges();
    try {
        onRow = select.step();
    } catch (...) {
        rethrowReadFailure(stats);
    }
    counted();
}

void TableCursor::stopHere() noexcept {
    stats->stoppedEarly = true;
    // Without memory for the text it stays empty; the flag still tells.
    stats->stopReason = currentExceptionText();
}

std::vector<Row> readRows(Database& db, const TableSpec& table, ReadStats& stats) {
    stats = ReadStats{};
    std::vector<Row> rows;
    TableCursor cursor(db, table, stats);
    if (!cursor.hasRow() || !cursor.findColumns()) {
        return rows;
    }
    ColumnReader& reader = cursor.columns();
    const std::size_t count = table.columns.size();
    while (cursor.hasRow()) {
        try {
            Row row;
            row.numbers.resize(count);
            row.texts.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                if (table.columns[i].kind == ColumnKind::Integer) {
                    row.numbers[i] = reader.integer(i);
                } else {
                    row.texts[i] = reader.text(i);
                }
            }
            rows.push_back(std::move(row));
        } catch (...) {
            cursor.stopHere();
            return rows;
        }
        cursor.next();
    }
    return rows;
}

}  // namespace dtg
