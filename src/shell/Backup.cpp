// The backup step of the run: the KSV database copied beside itself under a time-stamped name,
// before either database is opened. The copy is one committed state of the database and is on
// disk before the run goes on; when it cannot be made so, the run is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <system_error>

#include "db/Database.h"
#include "shell/Backup.h"
#include "model/Text.h"
#include "run/Messages.h"
#include "shell/FileSystem.h"
#include "shell/MappedCopy.h"
#include "shell/UniqueFd.h"

namespace dtg {

namespace {

// How often the write-ahead log is emptied again when a writer filled it before the read lock.
constexpr int kWalAttempts = 3;

std::string systemText(int error) {
    return std::generic_category().message(error);
}

// "YYMMDDHHNNSS" of a local time.
std::u16string stampOf(const std::tm& time) {
    char text[80];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", (time.tm_year % 100 + 100) % 100,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return fromUtf8(text);
}

bool isWalMode(Database& db) {
    const std::string mode = db.queryText("PRAGMA journal_mode;");
    return mode == "wal" || mode == "WAL";
}

// Copies every committed page of the log into the database file and empties the log. Answers
// false when a reader or writer kept it from completing (its first column, busy, is not 0).
bool checkpointWal(Database& db) {
    Statement checkpoint = db.prepare("PRAGMA wal_checkpoint(TRUNCATE);");
    return checkpoint.step() && parseInt32(checkpoint.columnText(0)) == 0;
}

bool walIsEmpty(const std::string& databasePath) {
    struct stat info {};
    return ::stat((databasePath + "-wal").c_str(), &info) != 0 || info.st_size == 0;
}

// Takes the read lock, copies, releases the lock and makes the copy durable. Answers the reason
// of a failure, or the empty text.
std::string copyConsistently(FormView& view, const std::string& ksvPath,
                             const std::string& backupPath) {
    // Declared before the connection so that its descriptors outlive it: closing any descriptor
    // of the database file drops every POSIX lock this process holds on it, SQLite's read lock
    // included, so the copy's source stays open until the transaction has ended.
    MappedCopy copy;
    // SQLite would create a missing file; there is nothing to back up then.
    struct stat info {};
    if (::stat(ksvPath.c_str(), &info) != 0) {
        return "stat : " + systemText(errno);
    }
    Database db;
    db.open(ksvPath);

    // With the read lock held, no other process can commit in rollback-journal mode, and a hot
    // journal of a crashed writer has been rolled back, so the file holds one committed state.
    // In WAL mode committed pages may still sit in the log: it is emptied first, and the file
    // alone is that state only while the log stays empty; a checkpoint cannot write into the
    // file under a reader that reads it without the log.
    const bool wal = isWalMode(db);
    bool locked = false;
    for (int attempt = 0; attempt < kWalAttempts && !locked; ++attempt) {
        if (wal && !checkpointWal(db)) {
            return "PRAGMA wal_checkpoint(TRUNCATE); could not complete";
        }
        db.execute("BEGIN;");
        db.queryText("SELECT count(*) FROM sqlite_master;");
        locked = !wal || walIsEmpty(ksvPath);
        if (!locked) {
            db.execute("COMMIT;");
        }
    }
    if (!locked) {
        return "PRAGMA wal_checkpoint(TRUNCATE); the log was written again at once";
    }

    copy = copyFileMapped(view, ksvPath, backupPath, true, true);
    if (copy.result != kCopyDone) {
        std::string reason = "copyFileMapped : " + std::to_string(copy.result);
        if (copy.systemError != 0) {
            reason += " (" + systemText(copy.systemError) + ")";
        }
        return reason;
    }
    db.execute("COMMIT;");
    db.close();
    copy.source.close();

    // A backup that a power cut can lose is no backup: the file, then its folder entry.
    if (::fsync(copy.destination.get()) != 0) {
        return "fsync : " + systemText(errno);
    }
    if (const int error = copy.destination.close(); error != 0) {
        return "close : " + systemText(error);
    }
    const std::string folder(folderOfPath(backupPath));
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid() || ::fsync(folderFd.get()) != 0) {
        return "fsync " + folder + " : " + systemText(errno);
    }
    return {};
}

}  // namespace

std::optional<std::u16string> backupKsvDatabase(FormView& view, const std::u16string& folder,
                                                const std::u16string& ksvPath,
                                                const std::function<std::tm()>& localTime) {
    std::u16string backupPath;
    std::string reason;
    try {
        std::tm now{};
        if (localTime) {
            now = localTime();
        } else {
            const std::time_t seconds = std::time(nullptr);
            ::localtime_r(&seconds, &now);
        }
        backupPath = databaseFolderPath(folder, u"KSV_DTG_" + stampOf(now) + u".DB");
        reason = copyConsistently(view, toUtf8(ksvPath), toUtf8(backupPath));
    } catch (const SqliteException& e) {
        reason = "KSV e.errorCode() : " + std::to_string(e.errorCode()) +
                 ", e.errorMessage() : " + e.what();
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown error";
    }
    if (reason.empty()) {
        return backupPath;
    }
    std::u16string text = msg::kBackupFailed;
    text += u"\r\n" + fromUtf8(reason);
    if (!backupPath.empty()) {
        text += u"\r\n" + backupPath;
    }
    view.showMessage(text);
    return std::nullopt;
}

}  // namespace dtg
