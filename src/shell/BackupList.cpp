#include "shell/BackupList.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "db/Messages.h"
#include "model/Text.h"
#include "run/RunStatus.h"
#include "shell/BackupFiles.h"
#include "shell/FileSystem.h"
#include "shell/RunLog.h"

namespace dtg {

namespace {

constexpr std::string_view kPrefix = "KSV_DTG_";
constexpr std::string_view kSuffix = ".DB";
constexpr std::size_t kStampDigits = 12;

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2026/12/13 14:05:09" of "261213140509": the stamp keeps two digits of the year.
std::u16string timeOfStamp(const std::string& stamp) {
    const std::string text = "20" + stamp.substr(0, 2) + "/" + stamp.substr(2, 2) + "/" +
                             stamp.substr(4, 2) + " " + stamp.substr(6, 2) + ":" +
                             stamp.substr(8, 2) + ":" + stamp.substr(10, 2);
    return fromUtf8(text);
}

// "139.2" of 1392 tenths.
std::u16string tenthsText(int64_t tenths) {
    return groupedNumber(tenths / 10) + u"." + fromUtf8(std::to_string(tenths % 10));
}

// What the run log says the run that made a backup wrote.
std::u16string writtenText(const LoggedRun* run) {
    if (run == nullptr) {
        return msg::kLoggedUnknown;
    }
    if (!run->restoredFrom.empty()) {
        if (run->outcome != "restored") {
            return msg::kLoggedRestoreNotDone;
        }
        const std::u16string& from = run->restoredFrom;
        const std::size_t slash = from.find_last_of(u"/\\");
        return msg::kLoggedBeforeRestore +
               (slash == std::u16string::npos ? from : from.substr(slash + 1)) +
               msg::kLoggedBeforeRestoreEnd;
    }
    if (run->outcome == "completed" || run->outcome == "completed-with-losses") {
        return msg::kWrittenWorks + groupedNumber(run->worksWritten) + msg::kWrittenWorksUnit +
               groupedNumber(run->locationsWritten) + msg::kLoggedRowsUnit + msg::kLoggedTotal +
               groupedNumber(run->rowsWritten) + msg::kLoggedRowsUnit;
    }
    if (run->outcome == "stopped") {
        return std::u16string(msg::kLoggedNothingWritten) + msg::kLoggedStopped;
    }
    if (run->outcome == "interrupted") {
        return std::u16string(msg::kLoggedNothingWritten) + msg::kLoggedInterrupted;
    }
    return msg::kLoggedUnknown;
}

bool newerFirst(const BackupRow& a, const BackupRow& b) {
    const std::optional<BackupName> left = parseBackupName(toUtf8(a.name));
    const std::optional<BackupName> right = parseBackupName(toUtf8(b.name));
    if (left->stamp != right->stamp) {
        return left->stamp > right->stamp;
    }
    return left->number > right->number;
}

}  // namespace

std::optional<BackupName> parseBackupName(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(kPrefix.size());
    rest.remove_suffix(kSuffix.size());
    BackupName parsed;
    if (rest.size() < kStampDigits || !allDigits(rest.substr(0, kStampDigits))) {
        return std::nullopt;
    }
    parsed.stamp = std::string(rest.substr(0, kStampDigits));
    rest.remove_prefix(kStampDigits);
    if (rest.empty()) {
        return parsed;
    }
    // "_2", "_3", …: a number the copy gave, never "_1" or one that starts with 0.
    if (rest.front() != '_' || !allDigits(rest.substr(1)) || rest[1] == '0' || rest.size() > 10) {
        return std::nullopt;
    }
    parsed.number = std::stoi(std::string(rest.substr(1)));
    if (parsed.number < 2) {
        return std::nullopt;
    }
    return parsed;
}

std::u16string sizeText(int64_t bytes) {
    constexpr int64_t kKiB = 1024;
    constexpr int64_t kMiB = kKiB * 1024;
    constexpr int64_t kGiB = kMiB * 1024;
    if (bytes < kMiB) {
        return groupedNumber((bytes + kKiB - 1) / kKiB) + msg::kUnitKB;
    }
    if (bytes < kGiB) {
        return tenthsText((bytes * 10 + kMiB / 2) / kMiB) + msg::kUnitMB;
    }
    return tenthsText((bytes * 10 + kGiB / 2) / kGiB) + msg::kUnitGB;
}

std::vector<BackupRow> listBackups(const std::u16string& folder) {
    std::vector<BackupRow> rows;
    const std::u16string databaseFolder = databaseFolderPath(folder, u"");
    const std::map<std::u16string, LoggedRun> logged = loggedRunsByBackup(folder);
    for (const std::string& name : folderEntries(toUtf8(databaseFolder))) {
        const std::optional<BackupName> parsed = parseBackupName(name);
        if (!parsed) {
            continue;
        }
        BackupRow row;
        row.name = fromUtf8(name);
        row.path = databaseFolder + row.name;
        if (!fileExists(row.path)) {
            continue;  // a folder or a dangling link under a backup's name
        }
        const std::string path = toUtf8(row.path);
        std::error_code unknown;
        row.bytes = static_cast<int64_t>(std::filesystem::file_size(
            std::filesystem::path(std::u8string(path.begin(), path.end())), unknown));
        if (unknown) {
            row.bytes = 0;
        }
        row.time = timeOfStamp(parsed->stamp);
        row.size = sizeText(row.bytes);
        const auto found = logged.find(row.name);
        row.written = writtenText(found == logged.end() ? nullptr : &found->second);
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(), newerFirst);
    return rows;
}

std::u16string restoreQuestion(const BackupRow& row) {
    return std::u16string(msg::kRestoreAskFirst) + u"\r\n" + row.name + msg::kDetailOpen +
           row.time + msg::kDetailClose + u"\r\n" + msg::kRestoreAskUndone + u"\r\n" +
           msg::kRestoreAskKept + u"\r\n" + msg::kRestoreAsk;
}

std::u16string noBackupsMessage(const std::u16string& folder) {
    std::u16string databaseFolder = databaseFolderPath(folder, u"");
    // The folder as a user writes it, without its closing separator.
    while (!databaseFolder.empty() &&
           (databaseFolder.back() == u'/' || databaseFolder.back() == u'\\')) {
        databaseFolder.pop_back();
    }
    return std::u16string(msg::kNoBackups) + u"\r\n" + msg::kFolderLabelShort + databaseFolder +
           u"\r\n" + msg::kNoBackupsHint;
}

std::vector<BackupRow> sampleBackupRows(const std::u16string& folder) {
    struct Sample {
        const char* name;
        int64_t bytes;
        LoggedRun run;
    };
    const Sample samples[] = {
        {"KSV_DTG_261213140509.DB", 1'713'000'000, {"completed", 24, 1'000'000, 1'297'385, u""}},
        {"KSV_DTG_261112093012.DB", 1'549'000'000, {"stopped", 0, 0, 0, u""}},
        {"KSV_DTG_261014161544.DB", 1'384'000'000, {"completed", 22, 100'000, 129'778, u""}},
        {"KSV_DTG_260915101203.DB", 1'228'000'000, {"completed", 23, 100'000, 129'802, u""}},
    };
    std::vector<BackupRow> rows;
    for (const Sample& sample : samples) {
        BackupRow row;
        row.name = fromUtf8(sample.name);
        row.path = databaseFolderPath(folder, row.name);
        row.bytes = sample.bytes;
        row.time = timeOfStamp(parseBackupName(sample.name)->stamp);
        row.size = sizeText(sample.bytes);
        row.written = writtenText(&sample.run);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace dtg
