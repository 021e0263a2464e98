// One restore, made fresh for each: it puts the content of a backup in place of the KSV
// database's. It owns the connections (the backup, read only, and the KSV database), the KSV
// write lock and the row counts it compares; the frame around it (guard, folder, the backup of
// the current content, messages) belongs to the form.
//
// The KSV write lock is taken as a run takes it, and kept until the connection closes: the copy
// of the current content is made under it, and the backup's pages are written inside it by
// SQLite's online backup, as one transaction. No other connection sees a part-restored file, and
// a restore that stops or fails part-way leaves the KSV database as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/Database.h"
#include "model/Tables.h"
#include "run/KsvLock.h"
#include "run/RunStatus.h"

namespace dtg {

// Why a file cannot be put back.
enum class SourceProblem {
    Unreadable,  // it cannot be opened for reading
    Damaged,     // it is no database, or SQLite's check finds it damaged
    Foreign,     // a database, but without the ten tables and their columns
};

struct SourceCheck {
    SourceProblem problem;
    std::string error;  // SQLite's words, or what the check found; for support
};

class RestoreRun {
  public:
    explicit RestoreRun(RunStatus& status);

    // Opens the backup `path` for reading only and checks it: SQLite's quick check, and the ten
    // tables with every column this program reads; then counts their rows. A read transaction
    // stays open on it, so that what is copied is what was checked. Answers the problem, or
    // nothing when it can be put back. Throws RunStopped when a stop was asked for.
    std::optional<SourceCheck> openSource(const std::u16string& path);

    // Takes the KSV write lock as a run does (see lockKsvDatabase), to be kept until close().
    std::optional<LockFailure> lockKsv(const std::u16string& ksvPath, int32_t busyTimeoutMs);

    // Copies the backup's pages into the KSV database, `pagesPerStep` at a time, passing
    // RunStatus::beforeCommit before the step that commits; then compares the row counts of the
    // ten tables with the backup's. True when they match. When they do not, the content of
    // `formerContent` (the backup of what the KSV database held) is put back the same way, and
    // the answer is false. Throws RunStopped (the user's stop) or SqliteException; the KSV
    // database is then as it was.
    bool restore(const std::u16string& formerContent, int32_t pagesPerStep);

    // Closes both connections, which ends the lock; answers the messages of closes that SQLite
    // refused. A journal that SQLite could not play back at once (a write failed on a full disk)
    // is played back now, so the KSV file is left as it was.
    std::vector<std::u16string> close();

  private:
    std::array<int64_t, kTableCount> rowCounts(Database& db);

    RunStatus& status;
    Database source;
    Database ksv;
    std::optional<Transaction> sourceRead;
    std::optional<Transaction> transaction;
    std::array<int64_t, kTableCount> sourceRows{};
    std::string ksvPath;
    bool copyFailed = false;  // a copy began and did not finish: its journal may be left
};

}  // namespace dtg
