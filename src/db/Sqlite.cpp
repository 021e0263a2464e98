/*
 * A thin layer over the SQLite C library. SqliteDb owns one connection: it opens and closes it,
 * runs plain SQL and prepares statements. runQuery steps a statement once and hands it to a
 * SqliteQuery, which walks the rows with atEnd, advance and fieldText. Every failure becomes a
 * SqliteException whose text, built with sqlite3_mprintf, holds the code's name, its number and
 * SQLite's detail. A query keeps using the connection's handle for error texts, so the SqliteDb
 * must outlive every query made from it; the busy timeout is remembered and set again on each
 * open.
 */
#include "db/Sqlite.h"

#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <utility>

namespace dtg {

namespace {

// Layer texts are constants, so freeDetail is false and the text is only copied into message.
[[noreturn]] void throwLayerError(const char* detail) {
    throw SqliteException(kDbLayerError, detail, false);
}

}  // namespace

// ---------------------------------------------------------------- SqliteException

SqliteException::SqliteException(int32_t code_, const char* detail, bool freeDetail)
    : code(code_),
      message(sqlite3_mprintf("%s[%d]: %s", errorCodeName(code_), code_,
                              detail != nullptr ? detail : "")) {
    // Only sqlite3_exec's error text belongs to the caller; it is freed here, after
    // sqlite3_mprintf has copied it.
    if (freeDetail && detail != nullptr) {
        sqlite3_free(const_cast<char*>(detail));
    }
}

// A deep copy, so that each exception frees only its own message; a failed sqlite3_mprintf leaves
// message null, which currentExceptionText reads as "".
SqliteException::SqliteException(const SqliteException& other)
    : code(other.code),
      message(other.message != nullptr ? sqlite3_mprintf("%s", other.message) : nullptr) {}

SqliteException::~SqliteException() {
    if (message != nullptr) {
        sqlite3_free(message);
    }
}

const char* SqliteException::errorCodeName(int32_t code) {
    static constexpr const char* kLowNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",     "SQLITE_INTERNAL", "SQLITE_PERM",
        "SQLITE_ABORT",    "SQLITE_BUSY",      "SQLITE_LOCKED",   "SQLITE_NOMEM",
        "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",    "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL",      "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
        "SQLITE_EMPTY",    "SQLITE_SCHEMA",    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS",    "SQLITE_AUTH",
        "SQLITE_FORMAT",   "SQLITE_RANGE",
    };
    // Codes 0 to 25 index the table directly, so 13 gives "SQLITE_FULL"; any other code not named
    // below, such as 266, gives "UNKNOWN_ERROR".
    if (code >= 0 && code <= 25) {
        return kLowNames[code];
    }
    switch (code) {
        case 100:
            return "SQLITE_ROW";
        case 101:
            return "SQLITE_DONE";
        case kDbLayerError:
            return "DB_LAYER_ERROR";
        default:
            return "UNKNOWN_ERROR";
    }
}

// Only valid inside a catch block, since it rethrows the exception being handled to learn its
// type. The outer catch returns an empty text if building the string throws.
std::string currentExceptionText() noexcept {
    try {
        try {
            throw;
        } catch (const SqliteException& e) {
            return e.errorMessage() != nullptr ? e.errorMessage() : "";
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown error";
        }
    } catch (...) {
        return {};
    }
}

// ---------------------------------------------------------------- SqliteQuery

SqliteQuery::SqliteQuery()
    : connection(nullptr),
      statement(nullptr),
      atEndFlag(true),
      columnCount(0),
      ownsStatement(false) {}

// The statement has already been stepped once, so a query with atEnd false stands on its first
// row.
SqliteQuery::SqliteQuery(sqlite3* connection_, sqlite3_stmt* statement_, bool atEnd,
                         bool ownsStatement_)
    : connection(connection_),
      statement(statement_),
      atEndFlag(atEnd),
      columnCount(sqlite3_column_count(statement_)),
      ownsStatement(ownsStatement_) {}

// Only other.statement is cleared, so the moved-from query finalizes nothing and throws "Null
// statement handle" if it is used again.
SqliteQuery::SqliteQuery(SqliteQuery&& other) noexcept
    : connection(other.connection),
      statement(std::exchange(other.statement, nullptr)),
      atEndFlag(other.atEndFlag),
      columnCount(other.columnCount),
      ownsStatement(other.ownsStatement) {}

SqliteQuery& SqliteQuery::operator=(SqliteQuery&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // The statement held before is finalized first, so taking other's statement does not leak it.
    try {
        finishStatement();
    } catch (...) {
        // The old statement is gone either way; its error has no one to go to.
    }
    connection = other.connection;
    statement = std::exchange(other.statement, nullptr);
    atEndFlag = other.atEndFlag;
    columnCount = other.columnCount;
    ownsStatement = other.ownsStatement;
    return *this;
}

SqliteQuery::~SqliteQuery() {
    try {
        finishStatement();
    } catch (...) {
    }
}

void SqliteQuery::requireStatement() const {
    if (statement == nullptr) {
        throwLayerError("Null statement handle");
    }
}

bool SqliteQuery::atEnd() const {
    requireStatement();
    return atEndFlag;
}

// SQLITE_DONE keeps the statement until it is finished. Any other result finalizes and nulls it,
// so every later call throws the layer error. Because the statement was prepared with
// sqlite3_prepare_v2, sqlite3_finalize returns the failed step's code.
void SqliteQuery::advance() {
    requireStatement();
    const int result = sqlite3_step(statement);
    if (result == SQLITE_DONE) {
        atEndFlag = true;
    } else if (result != SQLITE_ROW) {
        const int code = sqlite3_finalize(statement);
        statement = nullptr;
        throw SqliteException(code, sqlite3_errmsg(connection), false);
    }
}

// A linear search that returns the first column whose reported name matches; a null or unknown
// name throws.
int32_t SqliteQuery::fieldIndexOf(const char* name) const {
    requireStatement();
    if (name != nullptr) {
        for (int32_t i = 0; i < columnCount; ++i) {
            const char* columnName = sqlite3_column_name(statement, i);
            if (columnName != nullptr && std::strcmp(columnName, name) == 0) {
                return i;
            }
        }
    }
    throwLayerError("Invalid field name requested");
}

const char* SqliteQuery::fieldText(int32_t index) const {
    requireStatement();
    // With columnCount 3, only indexes 0 to 2 pass. The returned text is null for a NULL value and
    // lasts only until the next step or finalize.
    if (index < 0 || index > columnCount - 1) {
        throwLayerError("Invalid field index requested");
    }
    return reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
}

const char* SqliteQuery::fieldText(const char* name) const {
    // The index comes from fieldIndexOf, so it needs no range check.
    const int32_t index = fieldIndexOf(name);
    return reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
}

void SqliteQuery::finishStatement() {
    // A query that does not own its statement leaves it to its owner.
    if (statement != nullptr && ownsStatement) {
        const int result = sqlite3_finalize(statement);
        statement = nullptr;
        if (result != SQLITE_OK) {
            throw SqliteException(result, sqlite3_errmsg(connection), false);
        }
    }
}

// ---------------------------------------------------------------- SqliteDb

SqliteDb::SqliteDb() : connection(nullptr), busyTimeoutMs(60000) {}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : connection(std::exchange(other.connection, nullptr)), busyTimeoutMs(other.busyTimeoutMs) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        try {
            closeDatabase();
        } catch (...) {
        }
        // closeDatabase threw and left the handle set; sqlite3_close_v2 releases it once its
        // statements are finalized.
        if (connection != nullptr) {
            // SQLite refused to close; the handle is released when its statements are.
            sqlite3_close_v2(connection);
        }
        connection = std::exchange(other.connection, nullptr);
        busyTimeoutMs = other.busyTimeoutMs;
    }
    return *this;
}

SqliteDb::~SqliteDb() {
    try {
        closeDatabase();
    } catch (...) {
    }
    if (connection != nullptr) {
        // A close refused because statements are still open: let SQLite release the handle as
        // soon as they are finalized rather than leak it.
        sqlite3_close_v2(connection);
    }
}

void SqliteDb::requireOpen() const {
    if (connection == nullptr) {
        throwLayerError("Database not open");
    }
}

void SqliteDb::openDatabase(const char* path) {
    if (connection != nullptr) {
        // Only after a close that SQLite refused: release the old handle rather than leak it.
        sqlite3_close_v2(connection);
        connection = nullptr;
    }
    // If the open fails, the handle SQLite gives back stays in connection; the next open or the
    // destructor releases it.
    const int result = sqlite3_open(path, &connection);
    if (result != SQLITE_OK) {
        throw SqliteException(result, sqlite3_errmsg(connection), false);
    }
    // A new handle has no busy timeout of its own, so the stored one is set each time.
    applyBusyTimeout(busyTimeoutMs);
}

void SqliteDb::closeDatabase() {
    if (connection == nullptr) {
        return;
    }
    // A refused close keeps connection, so the caller can finalize its statements and close again.
    if (sqlite3_close(connection) != SQLITE_OK) {
        throwLayerError("Unable to close database");
    }
    connection = nullptr;
}

int32_t SqliteDb::executeStatement(const char* sql) {
    requireOpen();
    char* errorText = nullptr;
    const int result = sqlite3_exec(connection, sql, nullptr, nullptr, &errorText);
    if (result != SQLITE_OK) {
        throw SqliteException(result, errorText, true);
    }
    // The rows changed by the most recent INSERT, UPDATE or DELETE that the SQL ran.
    return sqlite3_changes(connection);
}

void SqliteDb::applyBusyTimeout(int32_t milliseconds) {
    // Stored even while closed, so that it applies at the next open.
    busyTimeoutMs = milliseconds;
    if (connection != nullptr) {
        sqlite3_busy_timeout(connection, milliseconds);
    }
}

sqlite3_stmt* SqliteDb::prepareStatement(const char* sql) {
    requireOpen();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // tail is not used: only the first statement in sql is prepared.
    const int result = sqlite3_prepare_v2(connection, sql, -1, &statement, &tail);
    if (result != SQLITE_OK) {
        throw SqliteException(result, sqlite3_errmsg(connection), false);
    }
    return statement;
}

SqliteQuery SqliteDb::runQuery(const char* sql) {
    requireOpen();
    sqlite3_stmt* statement = prepareStatement(sql);
    // The first step runs here, so a failure before any row is thrown by runQuery itself; a SELECT
    // on an empty table gives a query that is at its end at once.
    const int result = sqlite3_step(statement);
    if (result == SQLITE_DONE) {
        return SqliteQuery(connection, statement, true, true);
    }
    if (result == SQLITE_ROW) {
        return SqliteQuery(connection, statement, false, true);
    }
    const int code = sqlite3_finalize(statement);
    throw SqliteException(code, sqlite3_errmsg(connection), false);
}

}  // namespace dtg
