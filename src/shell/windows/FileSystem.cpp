#include "shell/FileSystem.h"

#include <windows.h>

#include <optional>

#include "shell/UniqueFile.h"
#include "shell/windows/Win32.h"

namespace dtg {

namespace {

// What the system knows of the file or folder `path`, links followed (opening one follows it);
// nothing when it cannot be opened. Opened for no access at all, so that no sharing mode of
// another program stands in the way.
std::optional<BY_HANDLE_FILE_INFORMATION> fileInformation(const std::u16string& path) {
    const UniqueFile file(::CreateFileW(
        win32::wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.valid() || ::GetFileInformationByHandle(file.get(), &information) == 0) {
        return std::nullopt;
    }
    return information;
}

}  // namespace

bool fileExists(const std::u16string& path) {
    const auto information = fileInformation(path);
    return information && (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool sameFile(const std::u16string& a, const std::u16string& b) {
    const auto first = fileInformation(a);
    const auto second = fileInformation(b);
    return first && second && first->dwVolumeSerialNumber == second->dwVolumeSerialNumber &&
           first->nFileIndexHigh == second->nFileIndexHigh &&
           first->nFileIndexLow == second->nFileIndexLow;
}

bool directoryExists(const std::u16string& path) {
    const auto information = fileInformation(path);
    return information && (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<int64_t> freeSpace(const std::u16string& path) {
    ULARGE_INTEGER available{};
    if (::GetDiskFreeSpaceExW(win32::wide(path).c_str(), &available, nullptr, nullptr) == 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(available.QuadPart);
}

std::optional<std::string> readAccessProblem(const std::string& path) {
    const UniqueFile file(::CreateFileW(win32::wideFromUtf8(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return win32::fileErrorText(::GetLastError());
    }
    return std::nullopt;
}

int appendToFile(const std::string& path, std::string_view bytes) {
    // Append access only: every write lands at the end of the file as it is then.
    const UniqueFile file(::CreateFileW(win32::wideFromUtf8(path).c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return static_cast<int>(::GetLastError());
    }
    DWORD written = 0;
    if (::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                    nullptr) == 0) {
        return static_cast<int>(::GetLastError());
    }
    if (written != bytes.size()) {
        return ERROR_WRITE_FAULT;
    }
    return 0;
}

std::string systemErrorText(int error) {
    return win32::errorText(static_cast<unsigned long>(error));
}

FileErrorKind fileErrorKind(int error) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
            return FileErrorKind::NoPermission;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileErrorKind::DiskFull;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FileErrorKind::InUse;
        default:
            return FileErrorKind::Other;
    }
}

}  // namespace dtg
