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
#include "shell/BackupFiles.h"
#include "shell/BackupKeeping.h"
#include "shell/FileCopy.h"
#include "shell/FileSystem.h"
#include "shell/LocalTime.h"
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
// each step copied.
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

// The step of the backup a result of copyWholeFile stopped at.
BackupStep stepOfCopy(int32_t result) {
    switch (result) {
        case kCopySourceNotOpened:
        case kCopySizeNotRead:
        case kCopyReadFailed:
            return BackupStep::ReadOriginal;
        case kCopyDestinationExists:
        case kCopyDestinationNotCreated:
            return BackupStep::CreateCopy;
        default:
            return BackupStep::WriteCopy;
    }
}

// Fills `result` with a failed step: the plain failure for the message, the program's own terms
// (step and system error) for support.
void fail(BackupResult& result, BackupStep step, const std::string& what, int systemError,
          const std::string& folder) {
    result.failure.step = step;
    result.failure.kind = systemError != 0 ? fileErrorKind(systemError) : FileErrorKind::Other;
    result.failure.systemText = systemError != 0 ? fromUtf8(systemErrorText(systemError)) : u"";
    // The folder without its closing separator, as a user would write it.
    result.failure.folder = fromUtf8(folder.substr(0, folder.find_last_not_of("/\\") + 1));
    result.reason = what;
    if (systemError != 0) {
        result.reason += " : " + std::to_string(systemError);
    }
}

// Copies into `partial`, flushes it and gives it a free backup name; false after a failure,
// which it has written into `result`. The name is given without ever replacing a file that
// appeared under it in the meantime.
bool copyThroughPartial(CopyProgress& progress, const std::string& ksvPath,
                        const std::string& folder, const std::string& stamp,
                        const std::string& partial, std::string& finalPath, BackupResult& result) {
    FileCopy copy = copyWholeFile(progress, ksvPath, partial, true, true);
    result.source = std::move(copy.source);
    if (copy.result != kCopyDone) {
        fail(result, stepOfCopy(copy.result), "copy " + std::to_string(copy.result),
             copy.systemError, folder);
        return false;
    }
    // A backup that a power cut can lose is no backup: the file, then its folder entry.
    if (const int error = flushAndClose(copy.destination); error != 0) {
        fail(result, BackupStep::WriteCopy, "flush", error, folder);
        return false;
    }
    for (int number = 1;; ++number) {
        finalPath = folder + backupName(stamp, number);
        if (nameTaken(finalPath)) {
            continue;
        }
        int error = 0;
        const Naming naming = nameWithoutReplacing(partial, finalPath, error);
        if (naming == Naming::Named) {
            break;
        }
        if (naming == Naming::Failed) {
            finalPath.clear();
            fail(result, BackupStep::NameCopy, "name", error, folder);
            return false;
        }
    }
    if (const int error = flushFolder(folder); error != 0) {
        fail(result, BackupStep::WriteCopy, "flush folder", error, folder);
        return false;
    }
    return true;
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
        copyThroughPartial(progress, toUtf8(ksvPath), databaseFolder, stamp, partial, finalPath,
                           result);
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

// After a rollback the KSV database is again what its backup holds: that backup is a second copy
// of nothing new and goes, once the two files are seen to be byte-equal, so that stopped runs and
// restores do not fill the disk.
void removeUnchangedBackup(const std::u16string& ksvPath, RunReport& report) {
    if (report.backupPath.empty() || !sameContent(toUtf8(ksvPath), toUtf8(report.backupPath))) {
        return;
    }
    removeFile(toUtf8(report.backupPath));
    report.backupRemoved = !fileExists(report.backupPath);
}

}  // namespace dtg
