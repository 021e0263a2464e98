#include "shell/MappedCopy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace dtg {

namespace {

// One mapped view; unmapped when it goes. Move-only.
class MappedView {
  public:
    MappedView() = default;
    MappedView(void* address_, std::size_t length_) : address(address_), length(length_) {}
    MappedView(MappedView&& other) noexcept
        : address(std::exchange(other.address, MAP_FAILED)),
          length(std::exchange(other.length, 0)) {}
    MappedView& operator=(MappedView&& other) noexcept {
        if (this != &other) {
            unmap();
            address = std::exchange(other.address, MAP_FAILED);
            length = std::exchange(other.length, 0);
        }
        return *this;
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    ~MappedView() { unmap(); }

    bool mapped() const { return address != MAP_FAILED; }
    void* data() const { return address; }
    void unmap() {
        if (address != MAP_FAILED) {
            ::munmap(address, length);
            address = MAP_FAILED;
            length = 0;
        }
    }

  private:
    void* address = MAP_FAILED;
    std::size_t length = 0;
};

// Moves the file position `length` bytes past the end of the file and ends the file there;
// answers 0 or the errno of the failing call.
int setFileLength(int fd, int64_t length) {
    const off_t end = ::lseek(fd, static_cast<off_t>(length), SEEK_END);
    if (end < 0) {
        return errno;
    }
    if (::ftruncate(fd, end) != 0) {
        return errno;
    }
    // The blocks are reserved now: a store through a view into a file with no room left on the
    // disk would end the process with SIGBUS instead of failing here.
    const int reserved = ::posix_fallocate(fd, 0, end);
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
        return reserved;
    }
    return 0;
}

// The copy loop on two open files: empties the destination, gives it the source's length and
// copies view by view.
int32_t copyMappedContent(CopyProgress& progress, int sourceFd, int destinationFd,
                          int& systemError) {
    // An empty destination first, so that the length set below counts from 0. A destination
    // that cannot even be emptied cannot be given the right length either.
    if (::lseek(destinationFd, 0, SEEK_SET) < 0 || ::ftruncate(destinationFd, 0) != 0) {
        systemError = errno;
        return kCopyLengthNotSet;
    }
    struct stat sourceInfo {};
    if (::fstat(sourceFd, &sourceInfo) != 0) {
        systemError = errno;
        return kCopySizeNotRead;
    }
    const int64_t size = sourceInfo.st_size;
    if (const int error = setFileLength(destinationFd, size); error != 0) {
        systemError = error;
        return kCopyLengthNotSet;
    }
    // Writing through a shared mapping into a hole of a full disk raises SIGBUS; reserving the
    // blocks now turns that into a result code.
    if (const int error = ::posix_fallocate(destinationFd, 0, static_cast<off_t>(size));
        error != 0) {
        systemError = error;
        return kCopyLengthNotSet;
    }
    // There is no mapping object apart from its views here; what the views need of the files is
    // that both are regular files.
    struct stat destinationInfo {};
    if (::fstat(destinationFd, &destinationInfo) != 0) {
        systemError = errno;
        return kCopyMappingFailed;
    }
    if (!S_ISREG(sourceInfo.st_mode) || !S_ISREG(destinationInfo.st_mode)) {
        systemError = ENODEV;
        return kCopyMappingFailed;
    }

    int64_t offset = 0;
    int64_t remaining = size;
    while (remaining > 0) {
        // The last view runs to the end of the file: the remaining length.
        const std::size_t viewLength =
            static_cast<std::size_t>(remaining < kCopyChunkSize ? remaining : kCopyChunkSize);
        MappedView sourceView(::mmap(nullptr, viewLength, PROT_READ, MAP_SHARED, sourceFd,
                                     static_cast<off_t>(offset)),
                              viewLength);
        if (!sourceView.mapped()) {
            systemError = errno;
            return kCopyViewFailed;
        }
        MappedView destinationView(::mmap(nullptr, viewLength, PROT_READ | PROT_WRITE, MAP_SHARED,
                                          destinationFd, static_cast<off_t>(offset)),
                                   viewLength);
        if (!destinationView.mapped()) {
            systemError = errno;
            return kCopyViewFailed;
        }
        std::memcpy(destinationView.data(), sourceView.data(), viewLength);
        destinationView.unmap();
        sourceView.unmap();
        remaining -= static_cast<int64_t>(viewLength);
        offset += static_cast<int64_t>(viewLength);
        progress.copied(offset);
    }
    return kCopyDone;
}

}  // namespace

int32_t copyOpenFiles(CopyProgress& progress, const std::string& source,
                      const std::string& destination, bool overwrite, MappedCopy& copy) {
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

    if (::fstat(copy.source.get(), &sourceInfo) != 0) {
        copy.systemError = errno;
        return kCopySizeNotRead;
    }
    const auto size = static_cast<uint64_t>(sourceInfo.st_size);
    progress.started(size);
    if (size == 0) {
        // Said done only when the destination really is empty now.
        if (::ftruncate(copy.destination.get(), 0) != 0) {
            copy.systemError = errno;
            return kCopyLengthNotSet;
        }
        return kCopyDone;
    }
    return copyMappedContent(progress, copy.source.get(), copy.destination.get(), copy.systemError);
}

}  // namespace dtg
