// The KSV write lock, taken the same way by a run and by a restore: the connection opened, a
// write transaction begun ("BEGIN IMMEDIATE;") after waiting for another program to let go of
// the file, with the user told when the waiting starts and when it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/Database.h"
#include "run/RunStatus.h"

namespace dtg {

// Why the KSV database could not be locked: SQLite's code and error text.
struct LockFailure {
    int32_t code;
    std::string error;
};

// The path SQLite is given: trimmed, in UTF-8. A path past SQLite's limit is refused
// (SqliteException, SQLITE_CANTOPEN), never cut.
std::string sqlitePath(const std::u16string& path);

// How long the lock is to be held.
enum class LockHold {
    Transaction,  // until the transaction ends (a run: its commit or rollback)
    Connection,   // until the connection closes, past the transaction (a restore, whose copy
                  // needs a connection without a transaction of its own)
};

// Opens `ksv` on `path` and takes its write lock in `transaction`, waiting up to
// `busyTimeoutMs` for another program to let go of it (`status` publishes the waiting when it
// starts, and the lock once taken after a wait), then reads once, so that a journal left by a
// killed run is rolled back first. A database in WAL mode has its log emptied first. A file that
// may only be read fails as SQLITE_READONLY. A stop asked for through `status` ends the waiting
// (a failure; RunStatus::stopAsked() tells). Answers the failure, after which `transaction` is
// empty; nothing is shown.
std::optional<LockFailure> lockKsvDatabase(Database& ksv, std::optional<Transaction>& transaction,
                                           const std::u16string& path, int32_t busyTimeoutMs,
                                           RunStatus& status, LockHold hold);

// After a connection of `path` (UTF-8) failed to write: a journal it left is played back now by
// a connection of its own, whose first read does that, rather than by whichever program opens
// the file next. Any later connection would still play it back. Never throws.
void playBackJournal(const std::string& path) noexcept;

}  // namespace dtg
