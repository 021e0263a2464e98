#include "shell/Backup.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "model/Text.h"
#include "run/Messages.h"
#include "shell/BackupFiles.h"
#include "shell/FileSystem.h"
#include "shell/LocalTime.h"
#include "shell/MappedCopy.h"
#include "shell/UniqueFile.h"

namespace dtg {

namespace {

// "YYMMDDHHNNSS" of a local time.
std::string stampOf(const std::tm& time) {
    char text[80];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", (time.tm_year % 100 + 100) % 100,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return text;
}

// "KSV_DTG_<stamp>.DB", or with "_2", "_3", … when that name is taken.
std::string backupName(const std::string& stamp, int number) {
    std::string name = "KSV_DTG_";
    name += stamp;
    if (number > 1) {
        name += '_';
        name += std::to_string(number);
    }
    name += ".DB";
    return name;
}

constexpr std::string_view kPartialSuffix = ".partial";

// The copy's progress goes to the run's status, and a stop the user asked for is raised after
// each view copied.
class StoppableCopy : public CopyProgress {
  public:
    explicit StoppableCopy(RunStatus& status_) : status(status_) {}
    void started(int64_t bytes) override {
        status.backupStarted(bytes);
        status.checkStop();
    }
    void copied(int64_t bytes) override {
        status.backupProgress(bytes);
        status.checkStop();
    }

  private:
    RunStatus& status;
};

// Copies into `partial`, flushes it and gives it a free backup name; answers the reason of a
// failure or the empty text. The name is given without ever replacing a file that appeared under
// it in the meantime.
std::string copyThroughPartial(CopyProgress& progress, const std::string& ksvPath,
                               const std::string& folder, const std::string& stamp,
                               const std::string& partial, std::string& finalPath,
                               UniqueFile& source) {
    MappedCopy copy = copyFileMapped(progress, ksvPath, partial, true, true);
    source = std::move(copy.source);
    if (copy.result != kCopyDone) {
        std::string reason = "copyFileMapped : " + std::to_string(copy.result);
        if (copy.systemError != 0) {
            reason += " (" + systemErrorText(copy.systemError) + ")";
        }
        return reason;
    }
    // A backup that a power cut can lose is no backup: the file, then its folder entry.
    if (std::string reason = flushAndClose(copy.destination); !reason.empty()) {
        return reason;
    }
    for (int number = 1;; ++number) {
        finalPath = folder + backupName(stamp, number);
        if (nameTaken(finalPath)) {
            continue;
        }
        std::string reason;
        const Naming naming = nameWithoutReplacing(partial, finalPath, reason);
        if (naming == Naming::Named) {
            break;
        }
        if (naming == Naming::Failed) {
            finalPath.clear();
            return reason;
        }
    }
    return flushFolder(folder);
}

// A UTF-8 path for the standard library, which reads a plain string in the system's code page on
// Windows.
std::filesystem::path pathOfUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

BackupResult copyBackup(RunStatus& status, const std::u16string& folder,
                        const std::u16string& ksvPath, const std::function<std::tm()>& localTime) {
    BackupResult result;
    StoppableCopy progress(status);
    std::string partial;
    std::string finalPath;
    try {
        std::tm now{};
        if (localTime) {
            now = localTime();
        } else {
            now = localTimeOf(std::time(nullptr));
        }
        const std::string stamp = stampOf(now);
        const std::string databaseFolder = toUtf8(databaseFolderPath(folder, u""));
        partial = databaseFolder + backupName(stamp, 1) + std::string(kPartialSuffix);
        result.reason = copyThroughPartial(progress, toUtf8(ksvPath), databaseFolder, stamp, partial,
                                           finalPath, result.source);
    } catch (const RunStopped& e) {
        result.reason = e.what();
        result.stopped = true;
    } catch (const std::exception& e) {
        result.reason = e.what();
    } catch (...) {
        result.reason = "unknown error";
    }
    if (!partial.empty()) {
        removeFile(partial);
    }
    if (result.reason.empty()) {
        result.path = fromUtf8(finalPath);
        std::error_code unknown;
        result.bytes =
            static_cast<int64_t>(std::filesystem::file_size(pathOfUtf8(finalPath), unknown));
        status.backupDone(result.path, result.bytes);
    } else if (!finalPath.empty()) {
        // Named, but its folder entry could not be made durable: not a backup to rely on.
        removeFile(finalPath);
    }
    return result;
}

void removeLeftoverPartials(const std::u16string& folder) noexcept {
    try {
        const std::string databaseFolder = toUtf8(databaseFolderPath(folder, u""));
        const std::string suffix = ".DB" + std::string(kPartialSuffix);
        for (const std::string& name : folderEntries(databaseFolder)) {
            if (name.starts_with("KSV_DTG_") && name.ends_with(suffix)) {
                removeFile(databaseFolder + name);
            }
        }
    } catch (...) {
    }
}

std::u16string backupFailedMessage(const std::u16string& lines) {
    std::u16string text = msg::kBackupFailed;
    if (!lines.empty()) {
        text += u"\r\n" + lines;
    }
    return text;
}

}  // namespace dtg
