#include "shell/windows/Win32.h"

#include <windows.h>

#include <memory>

#include "model/Text.h"

namespace dtg::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring wideFromUtf8(std::string_view text) {
    return wide(fromUtf8(text));
}

std::string utf8FromWide(std::wstring_view text) {
    return toUtf8(std::u16string(text.begin(), text.end()));
}

namespace {

struct LocalFreer {
    void operator()(wchar_t* text) const { ::LocalFree(text); }
};

std::string formatError(unsigned long error, DWORD language) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owned(buffer);
    std::wstring_view text(buffer != nullptr ? buffer : L"", length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return {};
    }
    return utf8FromWide(text);
}

}  // namespace

std::string errorText(unsigned long error) {
    std::string text = formatError(error, 0);
    return text.empty() ? "error " + std::to_string(error) : text;
}

std::string englishErrorText(unsigned long error) {
    std::string text = formatError(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    return text.empty() ? "error " + std::to_string(error) : text;
}

std::string fileErrorText(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return "No such file or directory";
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "Permission denied";
        default:
            return englishErrorText(error);
    }
}

}  // namespace dtg::win32
