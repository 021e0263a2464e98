#include "shell/UniqueFile.h"

#include <windows.h>

#include <utility>

namespace dtg {

NativeFile UniqueFile::none() {
    return INVALID_HANDLE_VALUE;
}

// Some calls answer a null HANDLE on failure, others INVALID_HANDLE_VALUE; both hold nothing.
UniqueFile::UniqueFile(NativeFile file_) : file(file_ == nullptr ? INVALID_HANDLE_VALUE : file_) {}

UniqueFile::UniqueFile(UniqueFile&& other) noexcept
    : file(std::exchange(other.file, INVALID_HANDLE_VALUE)) {}

UniqueFile& UniqueFile::operator=(UniqueFile&& other) noexcept {
    if (this != &other) {
        close();
        file = std::exchange(other.file, INVALID_HANDLE_VALUE);
    }
    return *this;
}

UniqueFile::~UniqueFile() {
    close();
}

int UniqueFile::close() {
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    if (::CloseHandle(std::exchange(file, INVALID_HANDLE_VALUE)) == 0) {
        return static_cast<int>(::GetLastError());
    }
    return 0;
}

}  // namespace dtg
