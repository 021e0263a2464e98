#include "shell/UniqueFile.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dtg {

NativeFile UniqueFile::none() {
    return -1;
}

UniqueFile::UniqueFile(NativeFile file_) : file(file_ < 0 ? -1 : file_) {}

UniqueFile::UniqueFile(UniqueFile&& other) noexcept : file(std::exchange(other.file, -1)) {}

UniqueFile& UniqueFile::operator=(UniqueFile&& other) noexcept {
    if (this != &other) {
        close();
        file = std::exchange(other.file, -1);
    }
    return *this;
}

UniqueFile::~UniqueFile() {
    close();
}

int UniqueFile::close() {
    if (file < 0) {
        return 0;
    }
    // The descriptor is gone after close even when it reports an error; never retry it.
    const int result = ::close(std::exchange(file, -1));
    return result == 0 ? 0 : errno;
}

}  // namespace dtg
