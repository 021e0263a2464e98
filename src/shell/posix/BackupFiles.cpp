#include "shell/BackupFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "shell/FileSystem.h"

namespace dtg {

bool nameTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

int flushAndClose(UniqueFile& copy) {
    if (::fsync(copy.get()) != 0) {
        return errno;
    }
    return copy.close();
}

// A link, unlike a rename, never replaces a file that appeared under that name in the meantime.
Naming nameWithoutReplacing(const std::string& from, const std::string& to, int& error) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            return Naming::Taken;
        }
        error = errno;
        return Naming::Failed;
    }
    ::unlink(from.c_str());
    return Naming::Named;
}

int flushFolder(const std::string& folder) {
    const UniqueFile folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid() || ::fsync(folderFd.get()) != 0) {
        return errno;
    }
    return 0;
}

void removeFile(const std::string& path) noexcept {
    ::unlink(path.c_str());
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

}  // namespace dtg
