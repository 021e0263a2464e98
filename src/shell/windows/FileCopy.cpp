#include "shell/FileCopy.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "shell/windows/Win32.h"

namespace dtg {

namespace {

// The block of one ReadFile and WriteFile.
constexpr int64_t kBlockBytes = int64_t{1} << 20;

// The bytes that SQLite locks with LockFileEx: its pending byte at 1 GiB, the reserved byte after
// it and the 510 shared bytes. They lie in the lock-byte page, which SQLite never stores data in.
// Whether Windows lets this handle read them while another handle holds a lock is not something
// to depend on: where it refuses, they are written as zeros, which is what the page holds anyway.
constexpr int64_t kLockedFirst = int64_t{1} << 30;
constexpr int64_t kLockedEnd = kLockedFirst + 512;

std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(file, &information) == 0) {
        return std::nullopt;
    }
    return information;
}

// Ends the file at `length`; false with GetLastError() set when that fails.
bool setFileLength(HANDLE file, int64_t length) {
    LARGE_INTEGER position{};
    position.QuadPart = length;
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0 &&
           ::SetEndOfFile(file) != 0;
}

OVERLAPPED at(int64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return position;
}

// Reads `length` bytes at `offset` whole; false with GetLastError() set when that fails or the
// file ends before.
bool readAt(HANDLE file, int64_t offset, char* into, DWORD length) {
    DWORD done = 0;
    while (done < length) {
        OVERLAPPED position = at(offset + done);
        DWORD got = 0;
        if (::ReadFile(file, into + done, length - done, &got, &position) == 0) {
            return false;
        }
        if (got == 0) {
            ::SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        done += got;
    }
    return true;
}

bool writeAt(HANDLE file, int64_t offset, const char* from, DWORD length) {
    DWORD done = 0;
    while (done < length) {
        OVERLAPPED position = at(offset + done);
        DWORD wrote = 0;
        if (::WriteFile(file, from + done, length - done, &wrote, &position) == 0) {
            return false;
        }
        done += wrote;
    }
    return true;
}

// The end of the block that starts at `offset`: at most kBlockBytes, never across the edges of
// SQLite's locked bytes, so that those are read on their own.
int64_t blockEnd(int64_t offset, int64_t limit) {
    int64_t end = std::min(offset + kBlockBytes, limit);
    for (const int64_t edge : {kLockedFirst, kLockedEnd}) {
        if (offset < edge && edge < end) {
            end = edge;
        }
    }
    return end;
}

// The copy loop on two open files: empties the destination, gives it the source's length (where
// a full disk shows at once) and copies block by block.
int32_t copyContent(CopyProgress& progress, HANDLE source, HANDLE destination, int64_t size,
                    int64_t step, int& systemError) {
    if (!setFileLength(destination, 0) || !setFileLength(destination, size)) {
        systemError = static_cast<int>(::GetLastError());
        return kCopyLengthNotSet;
    }
    std::vector<char> buffer(
        static_cast<std::size_t>(std::min(kBlockBytes, std::max<int64_t>(size, 1))));
    int64_t offset = 0;
    while (offset < size) {
        const int64_t stepEnd = std::min(offset + step, size);
        while (offset < stepEnd) {
            const int64_t end = blockEnd(offset, stepEnd);
            const auto length = static_cast<DWORD>(end - offset);
            if (!readAt(source, offset, buffer.data(), length)) {
                const DWORD error = ::GetLastError();
                const bool lockedBytes = offset >= kLockedFirst && end <= kLockedEnd;
                if (error != ERROR_LOCK_VIOLATION || !lockedBytes) {
                    systemError = static_cast<int>(error);
                    return kCopyReadFailed;
                }
                std::fill(buffer.begin(), buffer.begin() + length, '\0');
            }
            if (!writeAt(destination, offset, buffer.data(), length)) {
                systemError = static_cast<int>(::GetLastError());
                return kCopyWriteFailed;
            }
            offset = end;
        }
        progress.copied(offset);
    }
    return kCopyDone;
}

}  // namespace

int32_t copyOpenFiles(CopyProgress& progress, const std::string& source,
                      const std::string& destination, bool overwrite, int64_t step,
                      FileCopy& copy) {
    // The run's own connection keeps the database open meanwhile, and other programs may read
    // it: every sharing mode is granted. A folder does not open here.
    copy.source = UniqueFile(
        ::CreateFileW(win32::wideFromUtf8(source).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!copy.source.valid()) {
        copy.systemError = static_cast<int>(::GetLastError());
        return kCopySourceNotOpened;
    }

    const std::wstring destinationPath = win32::wideFromUtf8(destination);
    copy.destination = UniqueFile(
        ::CreateFileW(destinationPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (copy.destination.valid() && !overwrite) {
        copy.systemError = ERROR_FILE_EXISTS;
        return kCopyDestinationExists;
    }
    if (!copy.destination.valid()) {
        copy.destination = UniqueFile(
            ::CreateFileW(destinationPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                          nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!copy.destination.valid()) {
            copy.systemError = static_cast<int>(::GetLastError());
            return kCopyDestinationNotCreated;
        }
    }
    // Another name of the source itself: emptying it below would destroy what is to be copied.
    const auto sourceInfo = informationOf(copy.source.get());
    const auto destinationInfo = informationOf(copy.destination.get());
    if (sourceInfo && destinationInfo &&
        sourceInfo->dwVolumeSerialNumber == destinationInfo->dwVolumeSerialNumber &&
        sourceInfo->nFileIndexHigh == destinationInfo->nFileIndexHigh &&
        sourceInfo->nFileIndexLow == destinationInfo->nFileIndexLow) {
        copy.systemError = ERROR_INVALID_PARAMETER;
        return kCopyDestinationNotCreated;
    }

    LARGE_INTEGER sourceSize{};
    if (::GetFileSizeEx(copy.source.get(), &sourceSize) == 0) {
        copy.systemError = static_cast<int>(::GetLastError());
        return kCopySizeNotRead;
    }
    const int64_t size = sourceSize.QuadPart;
    progress.started(size);
    return copyContent(progress, copy.source.get(), copy.destination.get(), size, step,
                       copy.systemError);
}

}  // namespace dtg
