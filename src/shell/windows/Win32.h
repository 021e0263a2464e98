// What the Windows parts share: UTF-8 and UTF-16 texts as the wide strings of the W functions.
// Only sources of the Windows build include this header.
#pragma once

#include <string>
#include <string_view>

namespace dtg::win32 {

// The UTF-16 text as the wide string of the W functions (both are UTF-16 on Windows).
std::wstring wide(std::u16string_view text);
// UTF-8 as a wide string; invalid bytes become U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
// A wide string as UTF-8.
std::string utf8FromWide(std::wstring_view text);

// The system's text of a GetLastError() code in the user's language, without its line end;
// "error N" when the system has none. Throws std::bad_alloc only.
std::string errorText(unsigned long error);
// The same in English where the system has it, else "error N".
std::string englishErrorText(unsigned long error);
// For a file that could not be opened: the words of POSIX systems for the errors met most ("No
// such file or directory", "Permission denied"), so that both builds say the same; the system's
// English text for the others.
std::string fileErrorText(unsigned long error);

}  // namespace dtg::win32
