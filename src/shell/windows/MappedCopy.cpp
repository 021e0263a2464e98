#include "shell/MappedCopy.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <utility>

#include "shell/windows/Win32.h"

namespace dtg {

namespace {

// One mapped view; unmapped when it goes. Move-only.
class MappedView {
  public:
    explicit MappedView(void* address_) : address(address_) {}
    MappedView(MappedView&& other) noexcept : address(std::exchange(other.address, nullptr)) {}
    MappedView& operator=(MappedView&&) = delete;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    ~MappedView() { unmap(); }

    bool mapped() const { return address != nullptr; }
    void* data() const { return address; }
    void unmap() {
        if (address != nullptr) {
            ::UnmapViewOfFile(std::exchange(address, nullptr));
        }
    }

  private:
    void* address = nullptr;
};

std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(file, &information) == 0) {
        return std::nullopt;
    }
    return information;
}

// Ends the file at `length`; false with GetLastError() set when that fails. On a full disk this
// is where it shows: the room for the whole copy is taken here, before any view is written.
bool setFileLength(HANDLE file, int64_t length) {
    LARGE_INTEGER position{};
    position.QuadPart = length;
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0 &&
           ::SetEndOfFile(file) != 0;
}

// The copy loop on two open files: empties the destination, gives it the source's length and
// copies view by view.
int32_t copyMappedContent(CopyProgress& progress, HANDLE source, HANDLE destination, int64_t size,
                          int& systemError) {
    // An empty destination first, so that no old byte survives in it.
    if (!setFileLength(destination, 0) || !setFileLength(destination, size)) {
        systemError = static_cast<int>(::GetLastError());
        return kCopyLengthNotSet;
    }
    const UniqueFile sourceMapping(
        ::CreateFileMappingW(source, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!sourceMapping.valid()) {
        systemError = static_cast<int>(::GetLastError());
        return kCopyMappingFailed;
    }
    const UniqueFile destinationMapping(
        ::CreateFileMappingW(destination, nullptr, PAGE_READWRITE, 0, 0, nullptr));
    if (!destinationMapping.valid()) {
        systemError = static_cast<int>(::GetLastError());
        return kCopyMappingFailed;
    }

    int64_t offset = 0;
    int64_t remaining = size;
    while (remaining > 0) {
        // The last view runs to the end of the file: the remaining length. Offsets are
        // multiples of 128 KiB, and so of the system's allocation granularity (64 KiB).
        const SIZE_T viewLength =
            static_cast<SIZE_T>(remaining < kCopyChunkSize ? remaining : kCopyChunkSize);
        const auto high = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
        const auto low = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
        MappedView sourceView(
            ::MapViewOfFile(sourceMapping.get(), FILE_MAP_READ, high, low, viewLength));
        if (!sourceView.mapped()) {
            systemError = static_cast<int>(::GetLastError());
            return kCopyViewFailed;
        }
        MappedView destinationView(
            ::MapViewOfFile(destinationMapping.get(), FILE_MAP_WRITE, high, low, viewLength));
        if (!destinationView.mapped()) {
            systemError = static_cast<int>(::GetLastError());
            return kCopyViewFailed;
        }
        std::memcpy(destinationView.data(), sourceView.data(), viewLength);
        // The written pages go to the file now; FlushFileBuffers, later, waits for the disk.
        if (::FlushViewOfFile(destinationView.data(), viewLength) == 0) {
            systemError = static_cast<int>(::GetLastError());
            return kCopyViewFailed;
        }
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
    const auto size = static_cast<uint64_t>(sourceSize.QuadPart);
    progress.started(size);
    if (size == 0) {
        // An empty file cannot be mapped; said done only when the destination really is empty.
        if (!setFileLength(copy.destination.get(), 0)) {
            copy.systemError = static_cast<int>(::GetLastError());
            return kCopyLengthNotSet;
        }
        return kCopyDone;
    }
    return copyMappedContent(progress, copy.source.get(), copy.destination.get(),
                             static_cast<int64_t>(size), copy.systemError);
}

}  // namespace dtg
