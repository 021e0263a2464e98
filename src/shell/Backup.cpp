#include "shell/Backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "model/Text.h"
#include "run/Messages.h"
#include "shell/FileSystem.h"
#include "shell/MappedCopy.h"
#include "shell/UniqueFd.h"

namespace dtg {

namespace {

std::string systemText(int error) {
    return std::generic_category().message(error);
}

// "YYMMDDHHNNSS" of a local time.
std::string stampOf(const std::tm& time) {
    char text[80];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", (time.tm_year % 100 + 100) % 100,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return text;
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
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

// The view the copy reports to: the run's own, with the status line kept current and a stop the
// user asked for raised after each view copied.
class StoppableView : public FormView {
  public:
    StoppableView(FormView& view_, RunStatus& status_) : view(view_), status(status_) {}
    void showMessage(const std::u16string& text) override { view.showMessage(text); }
    bool askYesNo(const std::u16string& text) override { return view.askYesNo(text); }
    void setProgressMax(int32_t maximum) override { view.setProgressMax(maximum); }
    void setProgressPosition(int32_t position) override {
        view.setProgressPosition(position);
        status.backup();
        status.checkStop();
    }
    void setStatusText(const std::u16string& text) override { view.setStatusText(text); }
    std::u16string folderText() const override { return view.folderText(); }
    void setFolderText(const std::u16string& text) override { view.setFolderText(text); }
    std::optional<std::u16string> selectFolder() override { return view.selectFolder(); }

  private:
    FormView& view;
    RunStatus& status;
};

// Copies into `partial`, flushes it and gives it a free backup name; answers the reason of a
// failure or the empty text. A link, unlike a rename, never replaces a file that appeared under
// that name in the meantime.
std::string copyThroughPartial(FormView& view, const std::string& ksvPath,
                               const std::string& folder, const std::string& stamp,
                               const std::string& partial, std::string& finalPath,
                               UniqueFd& source) {
    MappedCopy copy = copyFileMapped(view, ksvPath, partial, true, true);
    source = std::move(copy.source);
    if (copy.result != kCopyDone) {
        std::string reason = "copyFileMapped : " + std::to_string(copy.result);
        if (copy.systemError != 0) {
            reason += " (" + systemText(copy.systemError) + ")";
        }
        return reason;
    }
    // A backup that a power cut can lose is no backup: the file, then its folder entry.
    if (::fsync(copy.destination.get()) != 0) {
        return "fsync : " + systemText(errno);
    }
    if (const int error = copy.destination.close(); error != 0) {
        return "close : " + systemText(error);
    }
    for (int number = 1;; ++number) {
        finalPath = folder + backupName(stamp, number);
        if (pathExists(finalPath)) {
            continue;
        }
        if (::link(partial.c_str(), finalPath.c_str()) == 0) {
            break;
        }
        if (errno != EEXIST) {
            const std::string reason = "link : " + systemText(errno);
            finalPath.clear();
            return reason;
        }
    }
    ::unlink(partial.c_str());
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid() || ::fsync(folderFd.get()) != 0) {
        return "fsync " + folder + " : " + systemText(errno);
    }
    return {};
}

}  // namespace

BackupResult copyBackup(FormView& runView, RunStatus& status, const std::u16string& folder,
                        const std::u16string& ksvPath,
                        const std::function<std::tm()>& localTime) {
    BackupResult result;
    StoppableView view(runView, status);
    status.backup();
    std::string partial;
    std::string finalPath;
    try {
        std::tm now{};
        if (localTime) {
            now = localTime();
        } else {
            const std::time_t seconds = std::time(nullptr);
            ::localtime_r(&seconds, &now);
        }
        const std::string stamp = stampOf(now);
        const std::string databaseFolder = toUtf8(databaseFolderPath(folder, u""));
        partial = databaseFolder + backupName(stamp, 1) + std::string(kPartialSuffix);
        result.reason = copyThroughPartial(view, toUtf8(ksvPath), databaseFolder, stamp, partial,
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
        ::unlink(partial.c_str());
    }
    if (result.reason.empty()) {
        result.path = fromUtf8(finalPath);
        std::error_code unknown;
        result.bytes = static_cast<int64_t>(std::filesystem::file_size(finalPath, unknown));
    } else if (!finalPath.empty()) {
        // Named, but its folder entry could not be made durable: not a backup to rely on.
        ::unlink(finalPath.c_str());
    }
    return result;
}

void removeLeftoverPartials(const std::u16string& folder) noexcept {
    try {
        const std::string databaseFolder = toUtf8(databaseFolderPath(folder, u""));
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(databaseFolder.c_str()), ::closedir);
        if (!dir) {
            return;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name.starts_with("KSV_DTG_") && name.ends_with(std::string(".DB") + std::string(kPartialSuffix))) {
                ::unlink((databaseFolder + std::string(name)).c_str());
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
