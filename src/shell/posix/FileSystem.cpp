#include "shell/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "model/Text.h"
#include "shell/UniqueFile.h"

namespace dtg {

bool fileExists(const std::u16string& path) {
    struct stat info {};
    return ::stat(toUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool sameFile(const std::u16string& a, const std::u16string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(toUtf8(a).c_str(), &first) == 0 && ::stat(toUtf8(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool directoryExists(const std::u16string& path) {
    struct stat info {};
    return ::stat(toUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<int64_t> freeSpace(const std::u16string& path) {
    struct statvfs info {};
    if (::statvfs(toUtf8(path).c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

std::optional<std::string> readAccessProblem(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) {
        return std::string(std::strerror(errno));
    }
    // A FIFO is opened without waiting for a writer.
    const UniqueFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

int appendToFile(const std::string& path, std::string_view bytes) {
    UniqueFile file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!file.valid()) {
        return errno;
    }
    // One write of the whole text; a short one leaves errno as it was, so it starts clear.
    errno = 0;
    if (::write(file.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

std::string systemErrorText(int error) {
    return std::generic_category().message(error);
}

FileErrorKind fileErrorKind(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return FileErrorKind::NoPermission;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileErrorKind::DiskFull;
        case ETXTBSY:
        case EBUSY:
            return FileErrorKind::InUse;
        default:
            return FileErrorKind::Other;
    }
}

}  // namespace dtg
