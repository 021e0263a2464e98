#include "shell/BackupFiles.h"

#include <windows.h>

#include <memory>

#include "shell/FileSystem.h"
#include "shell/windows/Win32.h"

namespace dtg {

bool nameTaken(const std::string& path) {
    if (::GetFileAttributesW(win32::wideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

int flushAndClose(UniqueFile& copy) {
    if (::FlushFileBuffers(copy.get()) == 0) {
        return static_cast<int>(::GetLastError());
    }
    return copy.close();
}

// Without MOVEFILE_REPLACE_EXISTING the move never replaces a file that appeared under that name
// in the meantime; MOVEFILE_WRITE_THROUGH returns once the new name is on the disk.
Naming nameWithoutReplacing(const std::string& from, const std::string& to, int& error) {
    if (::MoveFileExW(win32::wideFromUtf8(from).c_str(), win32::wideFromUtf8(to).c_str(),
                      MOVEFILE_WRITE_THROUGH) != 0) {
        return Naming::Named;
    }
    const DWORD moveError = ::GetLastError();
    if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS) {
        return Naming::Taken;
    }
    error = static_cast<int>(moveError);
    return Naming::Failed;
}

int flushFolder(const std::string&) {
    return 0;
}

void removeFile(const std::string& path) noexcept {
    try {
        ::DeleteFileW(win32::wideFromUtf8(path).c_str());
    } catch (...) {
    }
}

namespace {

struct SearchCloser {
    void operator()(void* search) const { ::FindClose(search); }
};

}  // namespace

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::wstring pattern = win32::wideFromUtf8(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE first = ::FindFirstFileW(pattern.c_str(), &entry);
    if (first == INVALID_HANDLE_VALUE) {
        return names;
    }
    const std::unique_ptr<void, SearchCloser> search(first);
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(win32::utf8FromWide(name));
        }
    } while (::FindNextFileW(search.get(), &entry) != 0);
    return names;
}

}  // namespace dtg
