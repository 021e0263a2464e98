#include "shell/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace dtg {

namespace {

// The block of the plain copy, where the kernel's own copy is refused.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Errors of copy_file_range that mean "not between these files": the plain copy does it then.
bool kernelCopyRefused(int error) {
    return error == ENOSYS || error == EXDEV || error == EOPNOTSUPP || error == EINVAL ||
           error == EBADF || error == ETXTBSY;
}

// Copies `length` bytes at `offset` by reads and writes; the bytes copied, or -1 with
// `systemError` set.
int64_t copyBlocks(int source, int destination, int64_t offset, int64_t length,
                   std::vector<char>& buffer, int& systemError, bool& writeFailed) {
    int64_t done = 0;
    while (done < length) {
        const auto want =
            static_cast<std::size_t>(std::min<int64_t>(length - done, int64_t(buffer.size())));
        const ssize_t got = ::pread(source, buffer.data(), want, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            systemError = errno;
            return -1;
        }
        if (got == 0) {
            break;  // the source ended early
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t wrote = ::pwrite(destination, buffer.data() + written,
                                           static_cast<std::size_t>(got - written),
                                           static_cast<off_t>(offset + done + written));
            if (wrote < 0) {
                if (errno == EINTR) {
                    continue;
                }
                systemError = errno;
                writeFailed = true;
                return -1;
            }
            written += wrote;
        }
        done += got;
    }
    return done;
}

// The copy loop on two open files: empties the destination, then copies step by step.
int32_t copyContent(CopyProgress& progress, int source, int destination, int64_t size, int64_t step,
                    int& systemError) {
    if (::ftruncate(destination, 0) != 0) {
        systemError = errno;
        return kCopyLengthNotSet;
    }
    bool kernelCopy = true;
    std::vector<char> buffer;
    int64_t offset = 0;
    while (offset < size) {
        const int64_t length = std::min(step, size - offset);
        int64_t copied = 0;
        while (kernelCopy && copied < length) {
            auto from = static_cast<off_t>(offset + copied);
            auto to = from;
            const ssize_t moved = ::copy_file_range(source, &from, destination, &to,
                                                    static_cast<std::size_t>(length - copied), 0);
            if (moved > 0) {
                copied += moved;
            } else if (moved < 0 && errno == EINTR) {
                continue;
            } else if (moved == 0 || kernelCopyRefused(errno)) {
                // Refused, or no progress where bytes remain (some file systems answer 0):
                // the plain copy takes over from here.
                kernelCopy = false;
            } else {
                systemError = errno;
                // ENOSPC, EIO, EFBIG and EDQUOT are the destination's; a read error shows as EIO.
                return errno == EIO ? kCopyReadFailed : kCopyWriteFailed;
            }
        }
        if (copied < length) {
            buffer.resize(kBlockBytes);
            bool writeFailed = false;
            const int64_t more = copyBlocks(source, destination, offset + copied, length - copied,
                                            buffer, systemError, writeFailed);
            if (more < 0) {
                return writeFailed ? kCopyWriteFailed : kCopyReadFailed;
            }
            copied += more;
            if (copied < length) {
                // The source is shorter than its size said: a copy of it would not be whole.
                systemError = EIO;
                return kCopyReadFailed;
            }
        }
        // The step's pages start on their way to the disk now, so that the flush at the end of
        // the backup waits for little more than the last step (Linux; elsewhere the flush does
        // it all).
#ifdef SYNC_FILE_RANGE_WRITE
        ::sync_file_range(destination, static_cast<off_t>(offset), static_cast<off_t>(length),
                          SYNC_FILE_RANGE_WRITE);
#endif
        offset += length;
        progress.copied(offset);
    }
    return kCopyDone;
}

}  // namespace

int32_t copyOpenFiles(CopyProgress& progress, const std::string& source,
                      const std::string& destination, bool overwrite, int64_t step,
                      FileCopy& copy) {
    copy.source = UniqueFile(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!copy.source.valid()) {
        copy.systemError = errno;
        return kCopySourceNotOpened;
    }
    struct stat sourceInfo {};
    if (::fstat(copy.source.get(), &sourceInfo) == 0 && S_ISDIR(sourceInfo.st_mode)) {
        // A folder opens for reading here, but it is no file to copy.
        copy.systemError = EISDIR;
        return kCopySourceNotOpened;
    }
    ::posix_fadvise(copy.source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    copy.destination = UniqueFile(::open(destination.c_str(), O_RDWR | O_CLOEXEC));
    if (copy.destination.valid() && !overwrite) {
        copy.systemError = EEXIST;
        return kCopyDestinationExists;
    }
    if (!copy.destination.valid()) {
        copy.destination =
            UniqueFile(::open(destination.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!copy.destination.valid()) {
            copy.systemError = errno;
            return kCopyDestinationNotCreated;
        }
    }
    // Another name of the source itself: emptying it below would destroy what is to be copied.
    struct stat destinationInfo {};
    if (::fstat(copy.destination.get(), &destinationInfo) == 0 &&
        destinationInfo.st_dev == sourceInfo.st_dev &&
        destinationInfo.st_ino == sourceInfo.st_ino) {
        copy.systemError = EINVAL;
        return kCopyDestinationNotCreated;
    }
    if (!S_ISREG(destinationInfo.st_mode)) {
        copy.systemError = ENODEV;
        return kCopyDestinationNotCreated;
    }

    if (::fstat(copy.source.get(), &sourceInfo) != 0) {
        copy.systemError = errno;
        return kCopySizeNotRead;
    }
    const int64_t size = sourceInfo.st_size;
    progress.started(size);
    return copyContent(progress, copy.source.get(), copy.destination.get(), size, step,
                       copy.systemError);
}

}  // namespace dtg
