#include "shell/Settings.h"

#include <windows.h>

#include <vector>

#include "shell/UniqueFile.h"
#include "shell/windows/Win32.h"

namespace dtg {

namespace {

// Room for kSettingValueLimit characters even when each takes two UTF-16 units, so that the
// value is cut by characters (cutSettingValue) rather than by the buffer.
constexpr DWORD kValueBuffer = 2 * kSettingValueLimit + 2;

}  // namespace

std::u16string readIniValue(const std::string& path, std::u16string_view section,
                            std::u16string_view key, const std::u16string& defaultValue) {
    // An empty path would make the profile reader look for the file in the Windows folder.
    if (path.empty()) {
        return defaultValue;
    }
    // The profile reader trims the default's trailing blanks; a missing entry must give the
    // caller's default exactly, so a marker that no value can hold stands in for it.
    const wchar_t kMissing[] = L"\x1\x2\x3";
    std::vector<wchar_t> value(kValueBuffer);
    const DWORD length =
        ::GetPrivateProfileStringW(win32::wide(section).c_str(), win32::wide(key).c_str(), kMissing,
                                   value.data(), kValueBuffer, win32::wideFromUtf8(path).c_str());
    const std::wstring_view text(value.data(), length);
    if (text == kMissing) {
        return defaultValue;
    }
    return cutSettingValue(std::u16string(text.begin(), text.end()));
}

std::optional<std::string> settingsFileProblem(const std::string& path) {
    if (path.empty()) {
        return win32::fileErrorText(ERROR_FILE_NOT_FOUND);
    }
    const std::wstring widePath = win32::wideFromUtf8(path);
    const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::string("Is a directory");
    }
    const UniqueFile file(::CreateFileW(
        widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        return win32::fileErrorText(::GetLastError());
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) != 0 &&
        static_cast<unsigned long long>(size.QuadPart) > kSettingsFileLimit) {
        return std::string("File too large");
    }
    std::vector<char> chunk(65536);
    std::size_t total = 0;
    while (true) {
        DWORD count = 0;
        if (::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &count,
                       nullptr) == 0) {
            return win32::fileErrorText(::GetLastError());
        }
        if (count == 0) {
            return std::nullopt;
        }
        total += count;
        if (total > kSettingsFileLimit) {
            return std::string("File too large");
        }
    }
}

std::string runningProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            return win32::utf8FromWide(std::wstring_view(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace dtg
