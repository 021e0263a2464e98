#include "shell/BackupKeeping.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "shell/BackupFiles.h"
#include "shell/BackupList.h"

namespace dtg {

namespace {

std::filesystem::path pathOfUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

std::vector<StoredBackup> storedBackups(const std::string& databaseFolder) {
    std::vector<StoredBackup> backups;
    for (const std::string& name : folderEntries(databaseFolder)) {
        const std::optional<BackupName> parsed = parseBackupName(name);
        if (!parsed) {
            continue;
        }
        std::error_code error;
        const std::filesystem::path path = pathOfUtf8(databaseFolder + name);
        if (!std::filesystem::is_regular_file(path, error)) {
            continue;
        }
        const auto bytes = std::filesystem::file_size(path, error);
        backups.push_back(
            {name, error ? 0 : static_cast<int64_t>(bytes), parsed->stamp, parsed->number});
    }
    std::sort(backups.begin(), backups.end(), [](const StoredBackup& a, const StoredBackup& b) {
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number);
    });
    return backups;
}

std::vector<std::string> removeOlderBackups(const std::string& databaseFolder, int keep,
                                            const std::string& current) {
    std::vector<std::string> removed;
    if (keep <= 0) {
        return removed;
    }
    // The one just made counts as one of those kept, wherever its name sorts.
    int kept = 1;
    for (const StoredBackup& backup : storedBackups(databaseFolder)) {
        if (backup.name == current) {
            continue;
        }
        if (kept < keep) {
            ++kept;
            continue;
        }
        const std::string path = databaseFolder + backup.name;
        removeFile(path);
        if (!nameTaken(path)) {
            removed.push_back(backup.name);
        }
    }
    return removed;
}

bool sameContent(const std::string& a, const std::string& b) {
    std::ifstream first(pathOfUtf8(a), std::ios::binary);
    std::ifstream second(pathOfUtf8(b), std::ios::binary);
    if (!first || !second) {
        return false;
    }
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::string left(kBlock, '\0');
    std::string right(kBlock, '\0');
    for (;;) {
        first.read(left.data(), static_cast<std::streamsize>(kBlock));
        second.read(right.data(), static_cast<std::streamsize>(kBlock));
        const std::streamsize got = first.gcount();
        if (got != second.gcount() ||
            !std::equal(left.begin(), left.begin() + got, right.begin())) {
            return false;
        }
        if (first.eof() || second.eof()) {
            return first.eof() && second.eof() && !first.bad() && !second.bad();
        }
        if (!first || !second) {
            return false;
        }
    }
}

int64_t spaceNeeded(int64_t ksvBytes, int64_t dtgBytes) {
    // Rows are appended at the end of each table's b-tree, and the schema has no other index, so
    // the journal holds the few stored pages on those paths; 64 MiB covers them with room, and
    // it can never hold more than the whole file.
    const int64_t journal = std::min<int64_t>(ksvBytes, int64_t{64} << 20);
    return ksvBytes + dtgBytes + journal;
}

}  // namespace dtg
