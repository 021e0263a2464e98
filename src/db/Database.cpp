#include "db/Database.h"

#include "db/Messages.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

namespace dtg {

namespace {

std::string formatMessage(int32_t code, std::string_view detail) {
    std::string text = SqliteException::errorCodeName(code);
    text += msg::kErrorCodeOpen;
    text += std::to_string(code);
    text += msg::kErrorCodeClose;
    text += detail;
    return text;
}

[[noreturn]] void throwLayerError(const char* detail) {
    throw SqliteException(kDbLayerError, detail);
}

[[noreturn]] void throwFrom(sqlite3* connection, int result) {
    const char* detail =
        connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(result);
    const int extended = connection != nullptr ? sqlite3_extended_errcode(connection) : result;
    throw SqliteException(result & 0xFF, detail != nullptr ? detail : "", extended);
}

}  // namespace

// ---------------------------------------------------------------- SqliteException

SqliteException::SqliteException(int32_t code_, std::string_view detail, int32_t extendedCode)
    : std::runtime_error(formatMessage(code_, detail)),
      code(code_),
      extended(extendedCode >= 0 ? extendedCode : code_) {}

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
    if (code >= 0 && code <= 25) {
        return kLowNames[code];
    }
    switch (code) {
        case 100:
            return "SQLITE_ROW";
        case 101:
            return "SQLITE_DONE";
        case kDbLayerError:
            return msg::kLayerErrorName;
        default:
            return msg::kUnknownErrorName;
    }
}

std::string currentExceptionText() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return msg::kUnknownError;
        }
    } catch (...) {
        return {};
    }
}

// ---------------------------------------------------------------- Statement

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* connection_, sqlite3_stmt* statement)
    : connection(connection_), handle(statement) {}

void Statement::check(int result) const {
    if (result != SQLITE_OK) {
        throwFrom(connection, result);
    }
}

bool Statement::step() {
    if (!handle) {
        throwLayerError(msg::kNullStatement);
    }
    const int result = sqlite3_step(handle.get());
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // The error text belongs to the connection; take it before the reset can touch it.
    SqliteException error(result & 0xFF, sqlite3_errmsg(connection),
                          sqlite3_extended_errcode(connection));
    sqlite3_reset(handle.get());
    throw error;
}

void Statement::reset() noexcept {
    if (handle) {
        sqlite3_reset(handle.get());
    }
}

void Statement::bindInteger(int index, int64_t value) {
    check(sqlite3_bind_int64(handle.get(), index, value));
}

void Statement::bindText(int index, std::string_view value) {
    // An empty view may have no data pointer; SQLite would bind NULL for it.
    const char* data = value.data() != nullptr ? value.data() : "";
    check(sqlite3_bind_text64(handle.get(), index, data, value.size(), SQLITE_STATIC, SQLITE_UTF8));
}

int Statement::columnCount() const {
    return sqlite3_column_count(handle.get());
}

int Statement::columnIndex(std::string_view name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        const char* columnName = sqlite3_column_name(handle.get(), i);
        if (columnName != nullptr && name == columnName) {
            return i;
        }
    }
    return -1;
}

ValueType Statement::columnType(int index) const {
    switch (sqlite3_column_type(handle.get(), index)) {
        case SQLITE_INTEGER:
            return ValueType::Integer;
        case SQLITE_FLOAT:
            return ValueType::Real;
        case SQLITE_TEXT:
            return ValueType::Text;
        case SQLITE_BLOB:
            return ValueType::Blob;
        default:
            return ValueType::Null;
    }
}

int64_t Statement::columnInteger(int index) const {
    return sqlite3_column_int64(handle.get(), index);
}

const char* Statement::columnText(int index) const {
    return reinterpret_cast<const char*>(sqlite3_column_text(handle.get(), index));
}

std::size_t Statement::columnBytes(int index) const {
    return static_cast<std::size_t>(sqlite3_column_bytes(handle.get(), index));
}

std::string_view Statement::columnTextBytes(int index) const {
    // One look-up of the column's value instead of one per call: this runs for every column of
    // every row read. The value is only used on this statement's thread.
    sqlite3_value* value = sqlite3_column_value(handle.get(), index);
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        return {};
    }
    const bool stored = type == SQLITE_TEXT || type == SQLITE_BLOB;
    if (stored && storesUtf8 < 0) {
        storesUtf8 = 0;
        sqlite3_stmt* pragma = nullptr;
        if (sqlite3_prepare_v2(connection, "PRAGMA encoding;", -1, &pragma, nullptr) == SQLITE_OK &&
            sqlite3_step(pragma) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(pragma, 0));
            storesUtf8 = name != nullptr && std::string_view(name) == "UTF-8" ? 1 : 0;
        }
        sqlite3_finalize(pragma);
    }
    // In a UTF-8 database text and blobs are handed out as they are stored; numbers, and a
    // UTF-16 database's text and blobs, need SQLite's conversion.
    if (stored && storesUtf8 == 1) {
        const void* bytes = sqlite3_value_blob(value);
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
        return {bytes != nullptr ? static_cast<const char*>(bytes) : "", size};
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (text == nullptr) {
        return {};  // no memory for the conversion: read as NULL, as columnText would give it
    }
    return {text, static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// ---------------------------------------------------------------- Database

void Database::Closer::operator()(sqlite3* connection) const noexcept {
    // A close refused because statements are still open would leak the handle; let SQLite
    // release it as soon as they are finalized.
    sqlite3_close_v2(connection);
}

sqlite3* Database::require() const {
    if (!handle) {
        throwLayerError(msg::kDatabaseNotOpen);
    }
    return handle.get();
}

namespace {

// SQLite counts every allocation under one process-wide mutex unless told not to. The reading
// and the writing thread allocate for every row, and would take turns at that mutex; nothing
// here reads the counts. Must come before SQLite initialises itself, so the first connection
// does it; later calls change nothing.
void configureSqliteOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

}  // namespace

void Database::open(const std::string& path) {
    openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Database::openReadOnly(const std::string& path) {
    openWith(path, SQLITE_OPEN_READONLY);
}

void Database::openWith(const std::string& path, int flags) {
    configureSqliteOnce();
    handle.reset();
    sqlite3* connection = nullptr;
    // A connection is only ever used by one thread at a time; SQLite's own mutexes would only
    // cost time.
    const int result =
        sqlite3_open_v2(path.c_str(), &connection, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, Closer> opened(connection);
    if (result != SQLITE_OK) {
        throw SqliteException(
            result, connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(result));
    }
    handle = std::move(opened);
    installBusyHandler();
}

void Database::close() {
    if (!handle) {
        return;
    }
    if (sqlite3_close(handle.get()) != SQLITE_OK) {
        handle.reset();  // sqlite3_close_v2: released once its statements are
        throwLayerError(msg::kUnableToClose);
    }
    (void)handle.release();
}

void Database::execute(const char* sql) {
    sqlite3* connection = require();
    char* errorText = nullptr;
    const int result = sqlite3_exec(connection, sql, nullptr, nullptr, &errorText);
    if (result != SQLITE_OK) {
        const std::string detail = errorText != nullptr ? errorText : "";
        sqlite3_free(errorText);
        throw SqliteException(result & 0xFF, detail, sqlite3_extended_errcode(connection));
    }
}

Statement Database::prepare(std::string_view sql) {
    sqlite3* connection = require();
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()),
                                          &statement, nullptr);
    Statement prepared(connection, statement);
    if (result != SQLITE_OK) {
        throwFrom(connection, result);
    }
    if (statement == nullptr) {
        throwLayerError(msg::kNullStatement);
    }
    return prepared;
}

std::string Database::queryText(std::string_view sql) {
    Statement statement = prepare(sql);
    if (!statement.step()) {
        return {};
    }
    const char* text = statement.columnText(0);
    return text != nullptr ? text : "";
}

void Database::setBusyTimeout(int32_t milliseconds, std::function<void()> onFirstWait,
                              const std::atomic<bool>* stop) {
    busyTimeoutMs = milliseconds;
    busyWait->timeoutMs = milliseconds;
    busyWait->onFirstWait = std::move(onFirstWait);
    busyWait->stop = stop;
    busyWait->told = false;
    if (handle) {
        installBusyHandler();
    }
}

void Database::installBusyHandler() {
    if (!busyWait->onFirstWait) {
        sqlite3_busy_timeout(handle.get(), busyWait->timeoutMs);
        return;
    }
    // SQLite's own time-out, plus a word to the user when the waiting starts.
    sqlite3_busy_handler(
        handle.get(),
        [](void* context, int attempt) -> int {
            auto* wait = static_cast<BusyWait*>(context);
            using Clock = std::chrono::steady_clock;
            if (attempt == 0) {
                wait->start = Clock::now();
                if (!wait->told) {
                    wait->told = true;
                    wait->onFirstWait();
                }
            }
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - wait->start);
            if (waited.count() >= wait->timeoutMs ||
                (wait->stop != nullptr && wait->stop->load(std::memory_order_relaxed))) {
                return 0;
            }
            sqlite3_sleep(static_cast<int>(
                std::min<int64_t>(attempt < 10 ? 10 : 50, wait->timeoutMs - waited.count())));
            return 1;
        },
        busyWait.get());
}

void Database::stopWhen(const std::atomic<bool>* stop) {
    // Called every 1000 virtual-machine steps: cheap next to the work of those steps.
    constexpr int kStepsBetweenChecks = 1000;
    if (stop == nullptr) {
        sqlite3_progress_handler(require(), 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        require(), kStepsBetweenChecks,
        [](void* flag) -> int {
            return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1
                                                                                                : 0;
        },
        const_cast<std::atomic<bool>*>(stop));
}

void Database::interrupt() noexcept {
    if (handle) {
        sqlite3_interrupt(handle.get());
    }
}

int64_t Database::changes() const {
    return sqlite3_changes64(require());
}

bool Database::inTransaction() const {
    return handle && sqlite3_get_autocommit(handle.get()) == 0;
}

bool Database::readOnly() const {
    return sqlite3_db_readonly(require(), "main") == 1;
}

void Database::BackupFinisher::operator()(sqlite3_backup* backup) const noexcept {
    // Before the copy is done, this rolls the destination back.
    sqlite3_backup_finish(backup);
}

void Database::copyContentFrom(Database& source,
                               const std::function<void(int64_t done, int64_t total)>& beforeStep,
                               int32_t pagesPerStep) {
    sqlite3* destination = require();
    std::unique_ptr<sqlite3_backup, BackupFinisher> backup(
        sqlite3_backup_init(destination, "main", source.require(), "main"));
    if (!backup) {
        throwFrom(destination, sqlite3_errcode(destination));
    }
    // A step of no pages opens both transactions and tells the size of the source.
    int result = sqlite3_backup_step(backup.get(), 0);
    while (result == SQLITE_OK) {
        const int64_t total = sqlite3_backup_pagecount(backup.get());
        beforeStep(total - sqlite3_backup_remaining(backup.get()), total);
        result = sqlite3_backup_step(backup.get(), std::max(pagesPerStep, 1));
    }
    if (result == SQLITE_DONE) {
        const int finished = sqlite3_backup_finish(backup.release());
        if (finished != SQLITE_OK) {
            throwFrom(destination, finished);
        }
        return;
    }
    // The finish rolls the destination back; its error is the step's.
    sqlite3_backup_finish(backup.release());
    throw SqliteException(result & 0xFF, sqlite3_errstr(result), result);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db_, const char* begin) : db(db_) {
    db.execute(begin);
}

Transaction::~Transaction() {
    if (open && db.inTransaction()) {
        try {
            db.execute("ROLLBACK;");
        } catch (...) {
            // Nothing more can be done here; closing the connection discards it anyway.
        }
    }
}

void Transaction::commit() {
    db.execute("COMMIT;");
    open = false;
}

}  // namespace dtg
