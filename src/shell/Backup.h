// The backup of the KSV database: a byte copy beside it, "KSV_DTG_YYMMDDHHNNSS.DB", made while
// the run holds the database's write lock, so that it is exactly the database the run starts
// from. The copy is written under a temporary name ("….DB.partial"), flushed, and only then
// given its name, so a file under a backup name is always a whole backup; an existing backup is
// never replaced (a later one in the same second gets "_2", "_3", … before ".DB").
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "run/RunMessages.h"
#include "run/RunReport.h"
#include "run/RunStatus.h"
#include "shell/UniqueFile.h"

namespace dtg {

struct BackupResult {
    std::u16string path;    // the backup's final path; empty when it failed
    int64_t bytes = 0;      // its size
    std::string reason;     // why it failed, in the program's terms: for support, never shown
    BackupFailure failure;  // why it failed, for backupFailedMessage (run/RunMessages.h)
    bool stopped = false;   // it failed because the user asked the run to stop
    // The copy's handle of the KSV file. Under POSIX, closing any descriptor of a file drops
    // every lock the process holds on it, the run's write lock included: the caller keeps this
    // open until the run's connection has been closed.
    UniqueFile source;
};

// Copies `ksvPath` into the database folder of `folder`; `localTime` is the clock of the stamp
// (the system's when null). `status` publishes the copy's size, its bytes copied (after each step
// of kCopyStep bytes) and the finished backup; a stop asked for through `status` ends the copy
// after the step being copied. On failure the temporary file is removed and nothing is left
// under a backup name. Throws nothing but std::bad_alloc.
BackupResult copyBackup(RunStatus& status, const std::u16string& folder,
                        const std::u16string& ksvPath, const std::function<std::tm()>& localTime);

// Removes "KSV_DTG_*.DB.partial" files left in the database folder of `folder` by a run that was
// killed while it copied. Never throws.
void removeLeftoverPartials(const std::u16string& folder) noexcept;

// After a rollback: removes the backup `report.backupPath` when it holds the same bytes as
// `ksvPath` (a second copy of nothing new), and sets `report.backupRemoved` when it is gone.
// Throws nothing but std::bad_alloc.
void removeUnchangedBackup(const std::u16string& ksvPath, RunReport& report);

}  // namespace dtg
