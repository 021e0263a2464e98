// The settings file: an INI file beside the program, read only. On Windows the system's own
// profile reader (GetPrivateProfileStringW) reads it; elsewhere it is read by that reader's
// rules:
// - The text is UTF-8 with a byte-order mark, UTF-16 with a byte-order mark (little or big
//   endian), or else UTF-8 when its bytes are valid UTF-8 and CP932 (Shift-JIS, as Windows writes
//   it under a Japanese system) when they are not. Bytes that do not decode read as U+FFFD.
// - Lines end at CR, LF or both. White space (tab, LF, VT, FF, CR, space and ^Z) around a line is
//   not part of it; lines left empty are passed over.
// - A line that starts with '[' and holds a ']' starts a section: its name is the text between
//   the '[' and the last ']', blanks around it left out. Lines before the first section belong to
//   no section that can be asked for.
// - Any other line is a key: the text up to its first '=' is the name (blanks after it left
//   out), the rest the value (blanks before it left out). A line without '=' ("EXENAME: x",
//   "; note") is a key of that whole text with no value. Nothing else is a comment.
// - Section and key names are matched without regard to the letter case of ASCII letters. Of two
//   sections of the same name only the first counts (the later one is passed over whole); in a
//   section the first key of the name counts, and a key without value gives the default.
// - A value ends at its first U+0000; a value enclosed in a pair of equal quotes (' or ") loses
//   the quotes, so that '"  "' reads as two spaces; then it is cut to kSettingValueLimit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dtg {

// The longest value read, in characters (code points); a longer one is cut to this length.
inline constexpr std::size_t kSettingValueLimit = 2047;

// The largest settings file read, in bytes; a larger file reads as one that cannot be read.
inline constexpr std::size_t kSettingsFileLimit = 16u * 1024u * 1024u;

// Reads the value of `key` in `section` of the INI file `path` (UTF-8 path): the first such
// entry of the first section of that name. A missing or unreadable file, a missing section or
// key, or a key without '=' gives `defaultValue`; a key that is present with an empty value gives
// the empty text. The file is read anew by every call. On Windows the value is what the profile
// reader gives (a file without byte-order mark is then in the system's code page, CP932 under a
// Japanese system), cut to kSettingValueLimit characters in the same way. Throws std::bad_alloc
// only.
std::u16string readIniValue(const std::string& path, std::u16string_view section,
                            std::u16string_view key, const std::u16string& defaultValue);

// Why the settings file `path` cannot be read, in plain English from the system's error
// ("No such file or directory", "Permission denied", "Is a directory", "File too large" for a
// file over kSettingsFileLimit; on Windows the system's English text of other errors); nothing
// when it opens and reads to its end. Whatever reads says nothing about its content: any text
// decodes. Throws std::bad_alloc only.
std::optional<std::string> settingsFileProblem(const std::string& path);

// The first kSettingValueLimit characters of a value, never half of a surrogate pair.
std::u16string cutSettingValue(std::u16string_view value);

// The settings file of a program: `programPath` with the extension of its file name replaced by
// ".INI", or ".INI" appended when the file name has none ("/opt/x/dtg-integrate" gives
// "/opt/x/dtg-integrate.INI", "C:\x\tool.exe" gives "C:\x\tool.INI").
std::string settingsPathForProgram(std::string_view programPath);

// The full path of the running program, or empty when the system does not tell it.
std::string runningProgramPath();

}  // namespace dtg
