#include "shell/ProcessList.h"

// tlhelp32.h needs the types of windows.h first.
#include <windows.h>

#include <tlhelp32.h>

#include <string>

#include "shell/UniqueFile.h"
#include "shell/windows/Win32.h"

namespace dtg {

bool isProcessRunning(std::string_view name) {
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) {
        return false;
    }
    const std::wstring wanted = win32::wideFromUtf8(name);
    const UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more != 0;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        // szExeFile is the file name of the executable; compared as the system compares names
        // of files.
        if (::CompareStringOrdinal(entry.szExeFile, -1, wanted.c_str(),
                                   static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

}  // namespace dtg
