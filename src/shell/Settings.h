// The settings file: an INI file beside the program, with section header lines ("[VORANDE]")
// and "key=value" lines, read only. Section and key names are matched without regard to the
// letter case of ASCII letters; blanks around a value are not part of it, and a value enclosed in
// a pair of equal quotes (' or ") loses the quotes, so that '"  "' reads as two spaces. The text
// is UTF-8 (a leading byte-order mark is allowed); invalid bytes read as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dtg {

// The longest value read, in characters (code points); a longer one is cut to this length.
inline constexpr std::size_t kSettingValueLimit = 2047;

// Reads the value of `key` in `section` of the INI file `path` (UTF-8 path): the first such
// entry of the first section of that name. A missing file, section or key gives
// `defaultValue`; a key that is present with an empty value gives the empty text. The file is
// opened, read and closed within the call; nothing is cached. Throws std::bad_alloc only.
std::u16string readIniValue(const std::string& path, std::u16string_view section,
                            std::u16string_view key, const std::u16string& defaultValue);

// The settings file of a program: `programPath` with the extension of its file name replaced by
// ".INI", or ".INI" appended when the file name has none ("/opt/x/dtg-integrate" gives
// "/opt/x/dtg-integrate.INI", "C:\x\tool.exe" gives "C:\x\tool.INI").
std::string settingsPathForProgram(std::string_view programPath);

// The full path of the running program, or empty when the system does not tell it.
std::string runningProgramPath();

}  // namespace dtg
