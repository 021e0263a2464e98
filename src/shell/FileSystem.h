// File-system tests used by the run and the form, on the platform's own calls. Paths are UTF-8
// (std::string) or UTF-16; on Windows they reach the system through its wide (W) functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/RunMessages.h"

namespace dtg {

// folder + separator + "quilm_sqlite_db" + separator + fileName, by plain concatenation: a
// folder that ends in a separator gives a doubled one, used as it is.
std::u16string databaseFolderPath(const std::u16string& folder, std::u16string_view fileName);

// The folder part of a path up to and including its last '/' or '\', or empty.
std::string_view folderOfPath(std::string_view path);
// The file name of a path: what follows its last '/' or '\'.
std::string_view fileNameOfPath(std::string_view path);

// True when `path` names a regular file (links followed); a directory is not a file.
bool fileExists(const std::u16string& path);
// True when both paths name the same file (links followed: same device and inode, or on Windows
// the same volume and file index); false also when either cannot be examined.
bool sameFile(const std::u16string& a, const std::u16string& b);
// True when `path` names a directory (links followed); false also when the test fails.
bool directoryExists(const std::u16string& path);

// The bytes free for this user on the file system of the folder `path`; nothing when that
// cannot be told.
std::optional<int64_t> freeSpace(const std::u16string& path);

// Why the file `path` (UTF-8) cannot be opened for reading, in plain English ("No such file or
// directory", "Permission denied", ...); nothing when it can. Throws std::bad_alloc only.
std::optional<std::string> readAccessProblem(const std::string& path);

// Appends `bytes` to the file `path` (UTF-8) in one write, creating the file when it is missing,
// so that lines appended by two runs never interleave. Answers 0, or the system's error (errno,
// or GetLastError() on Windows). Throws std::bad_alloc only.
int appendToFile(const std::string& path, std::string_view bytes);

// The system's text for an error of this platform (an errno value, or on Windows a
// GetLastError() code), in UTF-8. Throws std::bad_alloc only.
std::string systemErrorText(int error);
// What an error of this platform means for the user: no permission (also a read-only disk), a
// full disk, a file another program holds, or anything else.
FileErrorKind fileErrorKind(int error);

}  // namespace dtg
