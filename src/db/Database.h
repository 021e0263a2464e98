// The database access layer: a connection (Database), a prepared statement (Statement), a
// transaction guard (Transaction) and the one exception type by which every database failure
// travels (SqliteException). No other code calls SQLite; <sqlite3.h> is included only by this
// layer's sources.
//
// SQL texts and file names are UTF-8. Every failure is thrown as SqliteException; destructors
// never throw. Each handle has exactly one owner: a Database owns its connection, a Statement its
// prepared statement; both are move-only. A Statement must not outlive its Database.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_backup;
struct sqlite3_stmt;

namespace dtg {

// Code of a failure detected by this layer rather than by SQLite.
inline constexpr int32_t kDbLayerError = 1000;

// SQLite's primary result codes that the program acts on, by name.
inline constexpr int32_t kSqlitePerm = 3;
inline constexpr int32_t kSqliteBusy = 5;
inline constexpr int32_t kSqliteLocked = 6;
inline constexpr int32_t kSqliteNoMemory = 7;
inline constexpr int32_t kSqliteReadOnly = 8;
inline constexpr int32_t kSqliteInterrupt = 9;
inline constexpr int32_t kSqliteIoErr = 10;
inline constexpr int32_t kSqliteCorrupt = 11;
inline constexpr int32_t kSqliteFull = 13;
inline constexpr int32_t kSqliteCantOpen = 14;
inline constexpr int32_t kSqliteAuth = 23;
inline constexpr int32_t kSqliteNotADb = 26;

// A database failure: a result code and a message formatted "%s[%d]: %s" from the code's name,
// the code and the detail text. extendedCode() is SQLite's extended result code where SQLite
// gave one (otherwise the code itself).
class SqliteException : public std::runtime_error {
  public:
    SqliteException(int32_t code, std::string_view detail, int32_t extendedCode = -1);

    int32_t errorCode() const { return code; }
    int32_t extendedCode() const { return extended; }
    const char* errorMessage() const { return what(); }

    // Name of a result code: the known primary codes by name, every other code "UNKNOWN_ERROR".
    static const char* errorCodeName(int32_t code);

  private:
    int32_t code;
    int32_t extended;
};

// The text of the exception being handled: the message of a SqliteException, what() of a
// standard exception, "unknown error" for anything else; empty when even that cannot be
// allocated. Call it only inside a catch handler. Never throws.
std::string currentExceptionText() noexcept;

// The storage class of a column value.
enum class ValueType { Integer, Real, Text, Blob, Null };

// One prepared statement. Bound texts are not copied: they must stay valid until the next step
// (or until they are bound again). Columns of the current row are valid until the next step or
// reset.
class Statement {
  public:
    Statement() = default;

    // Steps once: true on a row, false when done. A failure resets the statement and throws
    // the step's error.
    bool step();
    // Back to before the first row; bindings stay. Never throws.
    void reset() noexcept;

    // Parameters are numbered from 1.
    void bindInteger(int index, int64_t value);
    void bindText(int index, std::string_view value);

    int columnCount() const;
    // Zero-based index of the column named exactly `name` (case-sensitive), or -1.
    int columnIndex(std::string_view name) const;
    ValueType columnType(int index) const;
    int64_t columnInteger(int index) const;
    // UTF-8 text of a column, terminated by NUL; null for SQL NULL.
    const char* columnText(int index) const;
    // Bytes of that text (call after columnText), NULs within it included.
    std::size_t columnBytes(int index) const;
    // The same bytes as columnText gives, without its terminating NUL (which SQLite would add by
    // copying the value); data() is null for SQL NULL only. Valid as columnText is.
    std::string_view columnTextBytes(int index) const;

    bool valid() const { return handle != nullptr; }

  private:
    friend class Database;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    Statement(sqlite3* connection, sqlite3_stmt* statement);
    void check(int result) const;

    sqlite3* connection = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalizer> handle;
    // Whether the database stores text as UTF-8: asked once, at the first text read as bytes.
    mutable int storesUtf8 = -1;
};

// A connection to one database file; closed until open succeeds.
class Database {
  public:
    // The busy time-out every connection starts with.
    static constexpr int32_t kDefaultBusyTimeoutMs = 60000;

    Database() = default;

    // Opens (or, as SQLite does, creates) the file. Throws on failure, leaving it closed.
    void open(const std::string& path);
    // Opens an existing file for reading only: a missing file is not created, and nothing is
    // ever written to it. Throws on failure, leaving it closed.
    void openReadOnly(const std::string& path);
    // Nothing when closed; throws "Unable to close database" when SQLite refuses (statements
    // still open), and the handle is then released as soon as they are finalized.
    void close();
    bool isOpen() const { return handle != nullptr; }

    // Runs one or more statements; throws the first failure.
    void execute(const char* sql);
    // Prepares the first statement of `sql`.
    Statement prepare(std::string_view sql);
    // The first column of the first row of `sql` as text ("" when there is no row or it is
    // NULL).
    std::string queryText(std::string_view sql);

    // How long a statement that meets another program's lock waits before it fails with
    // SQLITE_BUSY. `onFirstWait`, when given, is called once when a wait begins (to tell the
    // user); it must not throw. The waiting also ends as soon as `*stop` is set.
    void setBusyTimeout(int32_t milliseconds, std::function<void()> onFirstWait = nullptr,
                        const std::atomic<bool>* stop = nullptr);
    int32_t busyTimeout() const { return busyTimeoutMs; }
    // Makes the statement running on this connection, from any thread, fail with
    // SQLITE_INTERRUPT soon; nothing when none runs or the connection is closed. Never throws.
    void interrupt() noexcept;
    // While `*stop` is set, every statement running on this connection fails with
    // SQLITE_INTERRUPT within a few thousand steps of SQLite's machine (also inside a long
    // sort), so that a stop asked for from another thread is acted on at once; null: none.
    // `stop` must outlive the connection or the next call.
    void stopWhen(const std::atomic<bool>* stop);
    // True while a transaction is open on this connection.
    bool inTransaction() const;
    // Rows changed by the connection's most recent INSERT, UPDATE or DELETE.
    int64_t changes() const;
    // True when SQLite could open the file for reading only (no permission to write).
    bool readOnly() const;

    // Puts the whole content of `source`'s main database in place of this connection's, page by
    // page, with SQLite's online backup. The copy is one write transaction of this connection,
    // which must have none open: other connections see the old content until it commits, and a
    // copy that ends early is rolled back. `beforeStep(done, total)` is called with the pages
    // copied so far and in all before each step of `pagesPerStep` pages (the last call is
    // before the step that commits); an exception it throws ends the copy, rolled back, and is
    // thrown on. A failure of SQLite (a lock not given within the busy time-out, a full disk)
    // is thrown as SqliteException, after the rollback.
    void copyContentFrom(Database& source,
                         const std::function<void(int64_t done, int64_t total)>& beforeStep,
                         int32_t pagesPerStep);

  private:
    struct Closer {
        void operator()(sqlite3* connection) const noexcept;
    };
    struct BackupFinisher {
        void operator()(sqlite3_backup* backup) const noexcept;
    };
    sqlite3* require() const;
    void openWith(const std::string& path, int flags);

    // What the busy handler needs; owned here so that its address stays put.
    struct BusyWait {
        int32_t timeoutMs = kDefaultBusyTimeoutMs;
        std::function<void()> onFirstWait;
        const std::atomic<bool>* stop = nullptr;
        bool told = false;
        std::chrono::steady_clock::time_point start;
    };
    void installBusyHandler();

    std::unique_ptr<sqlite3, Closer> handle;
    int32_t busyTimeoutMs = kDefaultBusyTimeoutMs;
    std::unique_ptr<BusyWait> busyWait = std::make_unique<BusyWait>();
};

// A transaction that rolls back unless committed. `begin` is the statement that opens it.
class Transaction {
  public:
    explicit Transaction(Database& db, const char* begin = "BEGIN;");
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

  private:
    Database& db;
    bool open = true;
};

}  // namespace dtg
