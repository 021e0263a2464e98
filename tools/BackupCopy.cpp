// dtg-backup-copy FOLDER: makes the backup of FOLDER's KSV database exactly as a run does (the
// copy under a temporary name, its flush, its name, the folder's flush), without the run around
// it, so that the benchmark can time the copy alone against the system's own. Prints the
// backup's path. Exit status 0 when it was made, 1 when not.
#include <atomic>
#include <iostream>
#include <string>

#include "model/Text.h"
#include "run/RunStatus.h"
#include "shell/Backup.h"
#include "shell/FileSystem.h"

namespace {

struct NoEvents : dtg::RunEvents {
    void onRunEvent(const dtg::RunEvent&) noexcept override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: dtg-backup-copy FOLDER\n";
        return 1;
    }
    const std::u16string folder = dtg::fromUtf8(argv[1]);
    NoEvents events;
    const std::atomic<bool> noStop{false};
    dtg::RunStatus status(events, noStop);
    const dtg::BackupResult backup = dtg::copyBackup(
        status, folder, dtg::databaseFolderPath(folder, u"KSV_DTG.DB"), nullptr);
    if (backup.path.empty()) {
        std::cerr << "dtg-backup-copy: " << backup.reason << '\n';
        return 1;
    }
    std::cout << dtg::toUtf8(backup.path) << '\n';
    return 0;
}
