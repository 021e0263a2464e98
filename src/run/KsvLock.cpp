#include "run/KsvLock.h"

#include <filesystem>
#include <system_error>

#include "model/Text.h"

namespace dtg {

namespace {

// SQLite's own limit on a file name handed to it; a longer path is refused, never cut.
constexpr std::size_t kPathLimit = 512;

// How often the write-ahead log is emptied again when a writer filled it before the lock.
constexpr int kWalAttempts = 3;

}  // namespace

std::string sqlitePath(const std::u16string& path) {
    std::string utf8 = toUtf8(trimControl(path));
    if (utf8.size() + 1 > kPathLimit) {
        throw SqliteException(kSqliteCantOpen, "Path too long");
    }
    return utf8;
}

std::optional<LockFailure> lockKsvDatabase(Database& ksv, std::optional<Transaction>& transaction,
                                           const std::u16string& path16, int32_t busyTimeoutMs,
                                           RunStatus& status, LockHold hold) {
    // The user is told once when the waiting starts, and when it ends.
    bool waited = false;
    ksv.setBusyTimeout(
        busyTimeoutMs,
        [&status, &waited, busyTimeoutMs] {
            waited = true;
            status.waitingForLock(busyTimeoutMs);
        },
        &status.stopFlag());
    std::optional<LockFailure> failure;
    try {
        const std::string path = sqlitePath(path16);
        ksv.open(path);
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
        if (hold == LockHold::Connection) {
            // SQLite then keeps the lock it holds past the transaction, until the connection
            // closes. Only once it is held: a read lock kept while waiting for the write lock
            // would keep the other program from committing and letting go.
            ksv.execute("PRAGMA locking_mode=EXCLUSIVE;");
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

void playBackJournal(const std::string& path) noexcept {
    try {
        Database again;
        again.open(path);
        again.queryText("SELECT count(*) FROM sqlite_master;");
        again.close();
    } catch (...) {
    }
}

}  // namespace dtg
