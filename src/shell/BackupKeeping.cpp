#include "shell/BackupKeeping.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "shell/BackupFiles.h"

namespace dtg {

namespace {

constexpr std::string_view kPrefix = "KSV_DTG_";
constexpr std::string_view kSuffix = ".DB";
constexpr std::size_t kStampDigits = 12;

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

std::filesystem::path pathOfUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The order of a backup name: its stamp, then its number (1 without one).
std::pair<std::string, long long> orderOf(std::string_view name) {
    const std::string_view rest =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const std::string stamp(rest.substr(0, kStampDigits));
    const long long number =
        rest.size() > kStampDigits ? std::stoll(std::string(rest.substr(kStampDigits + 1))) : 1;
    return {stamp, number};
}

}  // namespace

bool isBackupName(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) ||
        name.size() < kPrefix.size() + kStampDigits + kSuffix.size()) {
        return false;
    }
    const std::string_view rest =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (!allDigits(rest.substr(0, kStampDigits))) {
        return false;
    }
    if (rest.size() == kStampDigits) {
        return true;
    }
    // "_2", "_3", …: a later backup in the same second. Twelve digits at most, so it parses.
    const std::string_view number = rest.substr(kStampDigits);
    return number.size() >= 2 && number.size() <= 13 && number[0] == '_' &&
           allDigits(number.substr(1));
}

std::vector<StoredBackup> storedBackups(const std::string& databaseFolder) {
    std::vector<StoredBackup> backups;
    for (const std::string& name : folderEntries(databaseFolder)) {
        if (!isBackupName(name)) {
            continue;
        }
        std::error_code error;
        const std::filesystem::path path = pathOfUtf8(databaseFolder + name);
        if (!std::filesystem::is_regular_file(path, error)) {
            continue;
        }
        const auto bytes = std::filesystem::file_size(path, error);
        backups.push_back({name, error ? 0 : static_cast<int64_t>(bytes)});
    }
    std::sort(backups.begin(), backups.end(), [](const StoredBackup& a, const StoredBackup& b) {
        return orderOf(a.name) > orderOf(b.name);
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
