// The backups a database folder gathers over years of runs: which files are backups, how much
// room a run needs before it makes one, the backup of a run that changed nothing, and the
// retention of the newest ones (the settings' BACKUPKEEP). Paths are UTF-8; a database folder
// path ends in its separator, as databaseFolderPath gives it. Nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dtg {

// A file of the backup name's form (parseBackupName, shell/BackupList.h) in a database folder.
struct StoredBackup {
    std::string name;  // "KSV_DTG_240315140709.DB", or "KSV_DTG_240315140709_2.DB"
    int64_t bytes = 0;
    std::string stamp;  // "240315140709"
    int number = 1;     // 2 for "_2", …
};

// The backups of `databaseFolder`, newest first: by the time in their names, and within one
// second by their number.
std::vector<StoredBackup> storedBackups(const std::string& databaseFolder);

// Keeps the newest `keep` backups of `databaseFolder`, `current` (a name) always among them, and
// removes the others; `keep` 0 or less keeps all. Answers the names removed.
std::vector<std::string> removeOlderBackups(const std::string& databaseFolder, int keep,
                                            const std::string& current);

// True when both files can be read and hold the same bytes.
bool sameContent(const std::string& a, const std::string& b);

// The room a run needs in the database folder: the backup (the KSV database's size), what the
// KSV database grows by (at most about the DTG database's size) and the rollback journal.
int64_t spaceNeeded(int64_t ksvBytes, int64_t dtgBytes);

}  // namespace dtg
