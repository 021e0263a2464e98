// The database access layer: a connection (SqliteDb), a forward-only cursor over the rows of one
// SELECT (SqliteQuery) and the one exception type by which every database failure travels
// (SqliteException). No other code calls SQLite; <sqlite3.h> is included only by this layer's
// sources.
//
// All SQL texts and file names are NUL-terminated UTF-8; column values come back as UTF-8 owned
// by SQLite. Every failure is thrown as SqliteException; destructors never throw.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace dtg {

// Code of a failure detected by these classes rather than by SQLite.
inline constexpr int32_t kDbLayerError = 1000;

// A database failure: a result code and a message formatted "%s[%d]: %s" from the code's name,
// the code and the detail text. Every copy owns its own message.
class SqliteException {
  public:
    // Takes ownership of `detail` when freeDetail is true (an SQLite-allocated text, released
    // after formatting). A null detail formats as empty text.
    SqliteException(int32_t code, const char* detail, bool freeDetail);
    SqliteException(const SqliteException& other);
    SqliteException& operator=(const SqliteException&) = delete;
    virtual ~SqliteException();

    int32_t errorCode() const { return code; }
    // The formatted message; null only when its allocation failed.
    const char* errorMessage() const { return message; }

    // Name of a result code: the 29 known codes by name, every other code "UNKNOWN_ERROR".
    static const char* errorCodeName(int32_t code);

  private:
    int32_t code;
    char* message;
};

// The text of the exception being handled: the message of a SqliteException, what() of a
// standard exception, "unknown error" for anything else; empty when even that cannot be
// allocated. Call it only inside a catch handler. Never throws.
std::string currentExceptionText() noexcept;

// A cursor over the rows of one prepared statement. Empty (no statement), on a row, or at end.
// Move-only: exactly one query ever finalizes a statement. Move assignment finishes the target's
// statement first (errors swallowed) and leaves the source empty.
class SqliteQuery {
  public:
    SqliteQuery();
    SqliteQuery(sqlite3* connection, sqlite3_stmt* statement, bool atEnd, bool ownsStatement);
    SqliteQuery(SqliteQuery&& other) noexcept;
    SqliteQuery& operator=(SqliteQuery&& other) noexcept;
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;
    virtual ~SqliteQuery();

    // Throws "Null statement handle" when the query holds no statement.
    bool atEnd() const;
    // Steps to the next row. On failure the statement is finalized, the query becomes empty and
    // the finalize result is thrown.
    void advance();
    // UTF-8 text of a column of the current row (null for SQL NULL), valid until the next step.
    // Throws "Invalid field index requested" / "Invalid field name requested".
    const char* fieldText(int32_t index) const;
    const char* fieldText(const char* name) const;
    // Zero-based index of the column named exactly `name` (case-sensitive).
    int32_t fieldIndexOf(const char* name) const;
    // Number of result columns, taken when the query was made.
    int32_t fieldCount() const { return columnCount; }
    // Finalizes an owned statement; throws the finalize result when it is not 0.
    void finishStatement();

  private:
    void requireStatement() const;

    sqlite3* connection;
    sqlite3_stmt* statement;
    bool atEndFlag;
    int32_t columnCount;
    bool ownsStatement;
};

// A connection to one database file; closed until openDatabase succeeds. Move-only; the
// destructor closes a held connection and swallows errors.
class SqliteDb {
  public:
    SqliteDb();
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    virtual ~SqliteDb();

    // Opens (or, as SQLite does, creates) the file; the handle SQLite returns is kept even when
    // the open fails, and released by closeDatabase or the destructor.
    void openDatabase(const char* path);
    // Nothing when closed; throws "Unable to close database" when SQLite refuses.
    void closeDatabase();
    // Runs a statement text with sqlite3_exec; returns sqlite3_changes.
    int32_t executeStatement(const char* sql);
    // Prepares the first statement of `sql` and steps it once.
    SqliteQuery runQuery(const char* sql);
    bool isOpen() const { return connection != nullptr; }
    int32_t busyTimeout() const { return busyTimeoutMs; }
    void applyBusyTimeout(int32_t milliseconds);

  private:
    void requireOpen() const;
    sqlite3_stmt* prepareStatement(const char* sql);

    sqlite3* connection;
    int32_t busyTimeoutMs;
};

}  // namespace dtg
