// File-system tests used by the run and the form, on the platform's own calls.
#pragma once

#include <string>
#include <string_view>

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
// True when both paths name the same file (links followed: same device and inode); false also
// when either cannot be examined.
bool sameFile(const std::u16string& a, const std::u16string& b);
// True when `path` names a directory (links followed); false also when the test fails.
bool directoryExists(const std::u16string& path);

}  // namespace dtg
